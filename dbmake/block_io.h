// Whole-block transfers of the database file through the one block buffer.
#pragma once

#include <cstdint>

#include "dos/file.h"
#include "dos/step.h"
#include "formats/database_layout.h"

namespace dbmake {

// The one buffer in which every block is built, and from which it is written
// or into which it is read.
block_span block_buffer();

// Writes the block buffer as block n. On failure the console has been told
// ("Seek error" or "Write error" with n); a short write counts as a failure.
step write_db_block(dos_handle file, std::int32_t n);

// Reads block n into the block buffer. On failure the console has been told
// ("Seek error" or "Read error" with n); the end of the file counts as one.
step read_db_block(dos_handle file, std::int32_t n);

}  // namespace dbmake
