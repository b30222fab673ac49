// The interpreter's configuration block: 512 bytes at a fixed offset inside
// the interpreter executable, read whole into the config buffer, edited there
// and written back whole over the same bytes. No other byte of the executable
// is read or written.
//
// The field layout is formats/config_block_layout.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "formats/config_block_layout.h"

enum class block_outcome : std::uint8_t { success, failure };

// The one in-memory copy of the block.
std::span<std::uint8_t, config_block_size> config_buffer();

// Config buffer all zero but routine_file_path_max = 41, no executable open.
void reset_config_block();

// Opens the existing executable for reading and writing; it stays open.
block_outcome open_executable(std::string_view path);
// Lets go of an executable whose block could not be read.
void close_executable();

block_outcome seek_config_block();
// One 512-byte transfer into the config buffer. Bytes not delivered keep
// their earlier contents.
block_outcome read_config_block();
// One 512-byte transfer from the config buffer, then a flush to disk:
// success only when the whole block is on disk.
block_outcome write_config_block();

// The whole block was delivered and its version_tag is "5.4". A block the
// executable cuts short is never edited: saving it would lengthen the file.
bool config_block_compatible();

std::uint16_t stored_partition_size();
void store_partition_size(std::uint16_t value);
