/*
 * Seeks to a block, then writes or reads it whole through the global block_buffer, which callers
 * fill before a write and examine after a read. A failed step prints one message with the block
 * number and returns block_io::failed.
 */
#include "dbmake/db_block_io.h"

#include <string_view>

#include "dos/console.h"

block_image block_buffer{};

namespace {

constexpr std::string_view seek_error = "\nSeek error, block %d";
constexpr std::string_view write_error = "\nWrite error, block %d";
constexpr std::string_view read_error = "\nRead error, block %d";

bool seek_to_block(dos_handle file, std::int32_t n) {
  // Zero counts as success; only a negative count is a failed seek.
  if (dos_seek(file, block_position(n)).count >= 0) return true;
  dos_write_text_number(seek_error, n);
  return false;
}

}  // namespace

block_io write_db_block(dos_handle file, std::int32_t n) {
  if (!seek_to_block(file, n)) return block_io::failed;
  if (dos_write(file, block_buffer).count != block_bytes) {
    dos_write_text_number(write_error, n);
    return block_io::failed;
  }
  return block_io::ok;
}

block_io read_db_block(dos_handle file, std::int32_t n) {
  if (!seek_to_block(file, n)) return block_io::failed;
  if (dos_read(file, block_buffer).count != block_bytes) {
    dos_write_text_number(read_error, n);
    return block_io::failed;
  }
  return block_io::ok;
}
