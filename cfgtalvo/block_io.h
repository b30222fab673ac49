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

#include "dos/step.h"
#include "formats/config_block_layout.h"

namespace cfgtalvo {

// The one in-memory copy of the block.
std::span<std::uint8_t, config_block_size> config_buffer();

// Config buffer all zero but routine_file_path_max = 41, no executable open.
void reset_config_block();

// Opens the existing executable for reading and writing and locks the
// block's bytes against other runs; it stays open, and locked, until the
// save closes it.
step open_executable(std::string_view path);
// Opens the existing executable for reading only, with no lock: for a
// run that shows the block and writes nothing.
step open_executable_to_read(std::string_view path);
// Lets go of the executable, writing nothing: one whose block could not be
// read, or whose run has nothing to save.
void close_executable();

// One 512-byte transfer into the config buffer. Bytes not delivered keep
// their earlier contents.
step read_config_block();
enum class save_outcome : std::uint8_t {
  saved,              // the whole block is on disk
  not_saved,          // the executable is as it was
  changed_meanwhile,  // another program changed the block since it was read; nothing written
  not_put_back,       // a write failed part-way and the block as read could not be put back
};

// The block is read again first and must still be as it was read; then one
// 512-byte transfer from the config buffer, a flush to disk and the close.
// A write or flush that fails puts the block as read back; a close that
// fails after a good flush is told as not saved.
save_outcome write_config_block();

// The bytes of the block the read delivered, none to 512.
std::size_t config_bytes_read();

// The whole block was delivered and its version_tag is "5.4". A block the
// executable cuts short is never edited: saving it would lengthen the file.
bool config_block_compatible();
// Tells on standard error why the block is not one to edit.
void report_refused_block();

std::uint16_t stored_partition_size();
void store_partition_size(std::uint16_t value);

}  // namespace cfgtalvo
