#include "dbmake/dbmake_run.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

#include "dbmake/allocation.h"
#include "dbmake/count.h"
#include "formats/database_layout.h"
#include "dbmake/db_block_io.h"
#include "dos/console.h"
#include "dos/file.h"

namespace {

constexpr std::string_view database_name = "database.dat";

constexpr std::string_view title = "\nCreate/Expand Database File\n";
constexpr std::string_view open_error = "\nError opening file\n";
constexpr std::string_view file_exists = "\nDatabase file exists (%ld blocks).\a";
constexpr std::string_view not_whole_blocks = "\nFile length is not a whole number of blocks; file left as it is.";
constexpr std::string_view not_a_database = "\nNot a database file: block 0 is not a map block; file left as it is.";
constexpr std::string_view seek_eof_error = "\nUnable to seek to eof.";
constexpr std::string_view map_size_warning = "\nWarning: one map equals 512 x %d bytes of storage.";
constexpr std::string_view expand_prompt = "\nEnter number of maps to expand database: ";
constexpr std::string_view allocate_prompt = "\nEnter number of maps to be allocated: ";
constexpr std::string_view too_many_maps = "\nToo many maps: no more than %d will fit in the file.";
constexpr std::string_view allocating = "\nAllocating blocks...";
constexpr std::string_view allocation_error = "\nI/O error on file, block %d\n";
constexpr std::string_view writing_maps = "\nWriting map blocks...";
constexpr std::string_view block_error = "\nI/O error on block %ld";
constexpr std::string_view writing_directory = "\nWriting global dir...";
constexpr std::string_view flush_error = "\nI/O error saving file to disk.";
constexpr std::string_view cut_back_error = "\nUnable to cut file back to %ld blocks.";
constexpr std::string_view created_message = "\n\nDatabase created.";
constexpr std::string_view expanded_message = "\n\nDatabase expanded.";

constexpr std::size_t answer_capacity = 63;

enum class step : std::uint8_t { go_on, stop };

dos_handle database = dos_handle::none;
bool created_by_run = false;
std::array<char, answer_capacity + 1> answer_line{};
std::int64_t length = 0;         // L: bytes when opened
std::int32_t old_blocks = 0;     // B
std::int32_t maps = 0;           // N
std::int32_t added_blocks = 0;   // T
bool map_count_touched = false;  // block 0's new count may have reached the file

void reset_run() {
  database = dos_handle::none;
  created_by_run = false;
  answer_line.fill('\0');
  length = 0;
  old_blocks = 0;
  maps = 0;
  added_blocks = 0;
  map_count_touched = false;
  build_free_block(block_buffer);
}

bool new_database() { return old_blocks == 0; }

void close_database() {
  if (database != dos_handle::none) dos_close(database);
  database = dos_handle::none;
}

step open_database() {
  const open_result opened = dos_open_or_create(database_name);
  if (opened.error != dos_error::none) {
    dos_write_text(open_error);
    return step::stop;
  }
  database = opened.handle;
  created_by_run = opened.created;
  const io_result size = dos_file_length(database);
  if (size.count < 0) {
    dos_write_text(open_error);
    return step::stop;
  }
  length = size.count;
  old_blocks =
      static_cast<std::int32_t>(std::min<std::int64_t>(length / block_bytes, std::numeric_limits<std::int32_t>::max()));
  return step::go_on;
}

// A failed block transfer shows two messages: the routine's own, then this.
step write_block_or_report(std::int32_t n) {
  if (write_db_block(database, n) == block_io::ok) return step::go_on;
  dos_write_text_number(block_error, n);
  return step::stop;
}

step read_block_or_report(std::int32_t n) {
  if (read_db_block(database, n) == block_io::ok) return step::go_on;
  dos_write_text_number(block_error, n);
  return step::stop;
}

// Nothing is written until the file is known to be one DBMAKE can extend:
// whole blocks, a map block at block 0, an end within 32-bit positions.
step check_existing_file() {
  if (length == 0) return step::go_on;
  dos_write_text_number(file_exists, old_blocks);
  if (length % block_bytes != 0) {
    dos_write_text(not_whole_blocks);
    return step::stop;
  }
  if (read_block_or_report(first_map_block) == step::stop) return step::stop;
  if (!is_map_block(block_buffer)) {
    dos_write_text(not_a_database);
    return step::stop;
  }
  if (length > std::numeric_limits<std::int32_t>::max() ||
      dos_seek(database, static_cast<std::int32_t>(length)).count < 0) {
    dos_write_text(seek_eof_error);
    return step::stop;
  }
  return step::go_on;
}

step ask_count() {
  dos_write_text_number(map_size_warning, static_cast<std::int32_t>(block_size));
  dos_write_text(length != 0 ? expand_prompt : allocate_prompt);
  const input_line got = dos_read_input_line(answer_line);
  // A longer answer is refused whole, never cut to a count.
  if (got.outcome != line_input::line || got.length > answer_capacity) return step::stop;
  maps = parse_count(std::string_view(answer_line.data()));  // a zero byte ends the answer
  if (maps < 1) return step::stop;
  const std::int64_t room = max_blocks - static_cast<std::int64_t>(old_blocks);
  if (maps > room / blocks_per_group) {
    dos_write_text_number(too_many_maps, static_cast<std::int32_t>(room / blocks_per_group));
    return step::stop;
  }
  added_blocks = maps * blocks_per_group;
  return step::go_on;
}

step allocation_pass() {
  dos_write_text(allocating);
  const allocation result = allocate_blocks(database, length, added_blocks);
  if (result.outcome == allocation_outcome::done) return step::go_on;
  dos_write_text_number(allocation_error, result.first_missing_block);
  return step::stop;
}

step map_pass() {
  dos_write_text(writing_maps);
  build_later_map_block(block_buffer);
  // A new database's block 0 comes last, with the directory in place (see
  // commit_map_count).
  for (std::int32_t i = new_database() ? blocks_per_group : 0; i < added_blocks; i += blocks_per_group)
    if (write_block_or_report(old_blocks + i) == step::stop) return step::stop;
  return step::go_on;
}

step directory_pass() {
  dos_write_text(writing_directory);
  build_directory_block(block_buffer);
  return write_block_or_report(global_directory_block);
}

step flush_database() {
  if (dos_flush(database) == dos_error::none) return step::go_on;
  dos_write_text(flush_error);
  return step::stop;
}

// Block 0 counts the new groups only once their map blocks are on disk, so
// that no ending, a kill included, can leave it counting groups that are not
// there. Until then a new database's block 0 is still zero, which a later
// run refuses as a file that is not a database.
step commit_map_count() {
  if (flush_database() == step::stop) return step::stop;
  if (new_database()) {
    build_first_map_block(block_buffer, maps);
  } else {
    if (read_block_or_report(first_map_block) == step::stop) return step::stop;
    add_to_map_count(block_buffer, maps);
    map_count_touched = true;
  }
  return write_block_or_report(first_map_block);
}

step save_database() {
  if (flush_database() == step::stop) return step::stop;
  if (created_by_run && dos_flush_directory_of(database_name) != dos_error::none) {
    dos_write_text(flush_error);
    return step::stop;
  }
  const dos_error closed = dos_close(database);
  database = dos_handle::none;  // released even when the close failed
  if (closed == dos_error::none) return step::go_on;
  dos_write_text(flush_error);
  return step::stop;
}

// Puts the file back as it was when the run began; says so when it cannot.
void roll_back() {
  if (database == dos_handle::none) {
    const open_result reopened = dos_open(database_name);
    if (reopened.error != dos_error::none) {
      dos_write_text_number(cut_back_error, old_blocks);
      return;
    }
    database = reopened.handle;
  }
  if (map_count_touched) {
    // The new groups were complete on disk before block 0 was touched: if
    // the old count cannot be put back, the groups must stay.
    add_to_map_count(block_buffer, -maps);
    if (write_db_block(database, first_map_block) != block_io::ok) {
      dos_write_text_number(cut_back_error, old_blocks);
      close_database();
      return;
    }
  }
  if (dos_set_length(database, length) != dos_error::none || dos_flush(database) != dos_error::none)
    dos_write_text_number(cut_back_error, old_blocks);
  close_database();
}

step grow_database() {
  if (allocation_pass() == step::stop) return step::stop;
  if (map_pass() == step::stop) return step::stop;
  if (new_database() && directory_pass() == step::stop) return step::stop;
  if (commit_map_count() == step::stop) return step::stop;
  return save_database();
}

}  // namespace

int run_dbmake() {
  reset_run();
  dos_write_text(title);
  if (open_database() == step::stop || check_existing_file() == step::stop || ask_count() == step::stop) {
    close_database();
    return exit_not_grown;
  }
  if (grow_database() == step::stop) {
    roll_back();
    return exit_not_grown;
  }
  dos_write_text(new_database() ? created_message : expanded_message);
  return exit_grown;
}
