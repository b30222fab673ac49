/*
 * Moves single blocks between the database file and run.block, the buffer that block_buffer hands
 * to callers. Both directions seek first, and a failed seek prints its message and skips the
 * transfer. A caller must fill the buffer before a write, and a read replaces what was built
 * there.
 */
#include "dbmake/block_io.h"

#include <string_view>

#include "dbmake/run_state.h"
#include "dos/console.h"
#include "dos/crlf_message.h"

namespace dbmake {
namespace {

constexpr std::string_view seek_error = crlf_message<"\nSeek error, block %d">;
constexpr std::string_view write_error = crlf_message<"\nWrite error, block %d">;
constexpr std::string_view read_error = crlf_message<"\nRead error, block %d">;

bool seek_to_block(dos_handle file, std::int32_t n) {
  if (dos_seek(file, block_position(n)).error == dos_error::none) return true;
  dos_print_message_number(seek_error, n);
  return false;
}

}  // namespace

block_span block_buffer() { return run.block; }

step write_db_block(dos_handle file, std::int32_t n) {
  if (!seek_to_block(file, n)) return step::stop;
  if (!transferred_whole(dos_write(file, run.block), run.block.size())) {
    dos_print_message_number(write_error, n);
    return step::stop;
  }
  return step::go_on;
}

step read_db_block(dos_handle file, std::int32_t n) {
  if (!seek_to_block(file, n)) return step::stop;
  // A block that starts at or beyond the end of the file yields too few bytes and so ends here.
  if (!transferred_whole(dos_read(file, run.block), run.block.size())) {
    dos_print_message_number(read_error, n);
    return step::stop;
  }
  return step::go_on;
}

}  // namespace dbmake
