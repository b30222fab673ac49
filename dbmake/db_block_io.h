// Whole-block transfers of the database file through the one block buffer.
#pragma once

#include <cstdint>

#include "formats/database_layout.h"
#include "dos/file.h"

// The one buffer in which every block is built, and from which it is written
// or into which it is read.
extern block_image block_buffer;

enum class block_io : std::uint8_t { ok = 0, failed = 1 };

// Writes the block buffer as block n. On failure the console has been told
// ("Seek error" or "Write error" with n); a short write counts as a failure.
block_io write_db_block(dos_handle file, std::int32_t n);

// Reads block n into the block buffer. On failure the console has been told
// ("Seek error" or "Read error" with n); the end of the file counts as one.
block_io read_db_block(dos_handle file, std::int32_t n);
