#include "dbmake/dbmake_run.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "dbmake/allocation.h"
#include "dbmake/answers.h"
#include "dbmake/block_io.h"
#include "dbmake/rollback.h"
#include "dbmake/run_state.h"
#include "dos/console.h"
#include "dos/crlf_message.h"
#include "dos/file.h"
#include "dos/process.h"
#include "dos/report.h"
#include "dos/step.h"
#include "formats/database_check.h"
#include "formats/database_layout.h"
#include "formats/rollback_record.h"

namespace dbmake {
namespace {

constexpr std::string_view standard_input = "standard input";  // where the answers come from

// What signed 32-bit byte positions reach: a file this long is full.
constexpr std::int64_t largest_length = std::int64_t{max_blocks} * block_bytes;

constexpr std::string_view title = crlf_message<"\nCreate/Expand Database File\n">;
constexpr std::string_view not_regular = crlf_message<"\nNot a database file: not a regular file; file left as it is.">;
constexpr std::string_view groups_mismatch =
    crlf_message<"\nMap count does not match the groups in the file; file left as it is.">;
constexpr std::string_view file_exists = crlf_message<"\nDatabase file exists (%ld blocks).\a">;
constexpr std::string_view not_whole_blocks =
    crlf_message<"\nFile length is not a whole number of blocks; file left as it is.">;
constexpr std::string_view not_a_database =
    crlf_message<"\nNot a database file: block 0 is not a map block; file left as it is.">;
constexpr std::string_view seek_eof_error = crlf_message<"\nUnable to seek to eof.">;
constexpr std::string_view map_size_warning = crlf_message<"\nWarning: one map equals 512 x %d bytes of storage.">;
constexpr std::string_view expand_prompt = crlf_message<"\nEnter number of maps to expand database: ">;
constexpr std::string_view allocate_prompt = crlf_message<"\nEnter number of maps to be allocated: ">;
constexpr std::string_view too_many_maps = crlf_message<"\nToo many maps: no more than %d will fit in the file.">;
constexpr std::string_view database_full =
    crlf_message<"\nDatabase file is full: no more maps will fit; file left as it is.">;
constexpr std::string_view allocating = crlf_message<"\nAllocating blocks...">;
constexpr std::string_view allocation_error = crlf_message<"\nI/O error on file, block %d\n">;
constexpr std::string_view writing_maps = crlf_message<"\nWriting map blocks...">;
constexpr std::string_view block_error = crlf_message<"\nI/O error on block %ld">;
constexpr std::string_view writing_directory = crlf_message<"\nWriting global dir...">;
constexpr std::string_view flush_error = crlf_message<"\nI/O error saving file to disk.">;
constexpr std::string_view appeared = crlf_message<"\nDatabase file appeared meanwhile; it was left as it is.">;
constexpr std::string_view created_message = crlf_message<"\n\nDatabase created.">;
constexpr std::string_view expanded_message = crlf_message<"\n\nDatabase expanded.">;

bool by_options() { return run.request.count_from != count_source::question; }

std::string maps_text(std::int64_t maps) { return std::to_string(maps) + (maps == 1 ? " map" : " maps"); }

// A failed block transfer shows two messages: the routine's own, then this.
step write_block_or_report(std::int32_t n) {
  if (write_db_block(run.database, n) == step::go_on) return step::go_on;
  dos_print_message_number(block_error, n);
  dos_report_last_error(database_name);
  return step::stop;
}

step read_block_or_report(std::int32_t n) {
  if (read_db_block(run.database, n) == step::go_on) return step::go_on;
  dos_print_message_number(block_error, n);
  dos_report_last_error(database_name);
  return step::stop;
}

// A break during the passes ends the run as a failure does; the process
// then ends by it once the file is back as it was.
step unless_broken() { return dos_break_noted() ? step::stop : step::go_on; }

step open_existing(const open_result& opened) {
  run.database = opened.handle;
  if (dos_is_device(run.database)) {
    dos_print_message(not_regular);
    dos_report(database_name, not_regular_file_reason);
    return step::stop;
  }
  // One run at a time: the length and block 0 are read under the lock, and
  // it holds to the end of the run.
  if (const dos_error locked = dos_lock(run.database, 0, 0); locked != dos_error::none)
    return refuse_with_reason(locked == dos_error::lock_violation ? in_use : open_error);
  run.database_path = dos_path_of(run.database, database_name);
  run.record_path = rollback_record_path(run.database_path);
  return run.request.dry_run ? tell_unfinished_run() : undo_unfinished_run();
}

step open_new() {
  run.database_path = database_name;
  run.record_path = rollback_record_path(database_name);
  if (drop_orphan_record() == step::stop) return step::stop;
  const open_result made = dos_create_unnamed(database_name);
  if (made.error == dos_error::invalid_function) {
    run.in_place = true;
    return step::go_on;
  }
  if (made.error == dos_error::file_exists) {
    // Another run made it since it was looked for; a name that still cannot
    // be opened (a dangling link) is no such run's.
    const open_result now = dos_open(database_name);
    if (now.error != dos_error::none) return refuse_with_reason(open_error);
    dos_close(now.handle);
    return refuse_with_reason(appeared);
  }
  if (made.error != dos_error::none) return refuse_with_reason(open_error);
  run.database = made.handle;
  run.unnamed = true;
  return step::go_on;
}

step open_database() {
  const open_result opened = dos_open(database_name);
  // A dry run creates nothing: a new database starts from no bytes.
  if (opened.error == dos_error::file_not_found && run.request.dry_run) return step::go_on;
  const step opened_step = opened.error == dos_error::file_not_found ? open_new()
                           : opened.error == dos_error::none         ? open_existing(opened)
                                                                     : refuse_with_reason(open_error);
  if (opened_step == step::stop) return step::stop;
  // The file an unfinished run was making has gone: this run makes it anew.
  if (run.database == dos_handle::none && !run.in_place && open_new() == step::stop) return step::stop;
  if (run.in_place) return step::go_on;
  const io_result size = dos_file_length(run.database);
  if (size.error != dos_error::none) return refuse_with_reason(open_error);
  run.starting_length = size.count;
  run.old_blocks = static_cast<std::int32_t>(
      std::min<std::int64_t>(run.starting_length / block_bytes, std::numeric_limits<std::int32_t>::max()));
  return step::go_on;
}

// A file whose count is not the groups it holds is not one the runs left
// whole (a run cut short and never undone, or a file copied from one);
// growing it would count groups that are not there, or leave some uncounted.
step check_groups() {
  group_finder finder = start_group_finder(run.starting_length);
  for (std::int64_t n = block_wanted(finder); n >= 0; n = block_wanted(finder)) {
    if (n == first_map_block) {
      see_block(finder, run.block_0);
      continue;
    }
    if (read_block_or_report(static_cast<std::int32_t>(n)) == step::stop) return step::stop;
    see_block(finder, block_buffer());
  }
  database_facts facts;
  facts.length = run.starting_length;
  facts.map_count = run.starting_map_count;
  facts.group_starts = std::move(finder.groups);
  if (const std::optional<std::string> mismatch = map_count_mismatch(facts)) {
    dos_print_message(groups_mismatch);
    dos_report(database_name, *mismatch);
    return step::stop;
  }
  return step::go_on;
}

std::int32_t maps_that_fit() {
  return static_cast<std::int32_t>((max_blocks - static_cast<std::int64_t>(run.old_blocks)) / blocks_per_group);
}

// Nothing is written until the file is known to be one DBMAKE can extend:
// whole blocks, a map block at block 0 that counts the groups there, an end
// within 32-bit positions.
step check_existing_file() {
  if (run.starting_length == 0) return step::go_on;
  dos_print_message_number(file_exists, run.old_blocks);
  if (run.starting_length % block_bytes != 0) {
    dos_print_message(not_whole_blocks);
    dos_report(database_name, "its length, " + std::to_string(run.starting_length) +
                                  " bytes, is not a whole number of 1024-byte blocks");
    return step::stop;
  }
  if (read_block_or_report(first_map_block) == step::stop) return step::stop;
  if (!is_map_block(block_buffer())) {
    dos_print_message(not_a_database);
    dos_report(database_name, "block 0 is not a map block");
    return step::stop;
  }
  std::copy(block_buffer().begin(), block_buffer().end(), run.block_0.begin());
  run.starting_map_count = map_count_of(run.block_0);
  if (run.starting_length > largest_length) {
    dos_print_message(seek_eof_error);
    dos_report(database_name,
               "longer than " + std::to_string(largest_length) + " bytes, the most that 32-bit positions reach");
    return step::stop;
  }
  if (check_groups() == step::stop) return step::stop;
  if (run.starting_length >= 2 * block_bytes) {
    if (read_block_or_report(global_directory_block) == step::stop) return step::stop;
    std::copy(block_buffer().begin(), block_buffer().end(), run.block_1.begin());
  }
  // Told before the question, which no answer could satisfy. By options
  // the count decides: a full database may be as long as asked already.
  if (maps_that_fit() == 0) {
    if (by_options()) return step::go_on;  // no end to seek to, and no map more fits
    dos_print_message(database_full);
    dos_report(database_name, "full: it holds " + std::to_string(run.old_blocks) + " blocks of the " +
                                  std::to_string(max_blocks) + " that 32-bit positions reach");
    return step::stop;
  }
  if (dos_seek(run.database, static_cast<std::int32_t>(run.starting_length)).error != dos_error::none)
    return refuse_with_reason(seek_eof_error);
  return step::go_on;
}

// Every count is refused whole when its maps would not fit in the file.
step fit_count() {
  if (run.maps_asked > maps_that_fit()) {
    dos_print_message_number(too_many_maps, maps_that_fit());
    dos_report(database_name, "no more than " + std::to_string(maps_that_fit()) + " maps will fit in the file");
    return step::stop;
  }
  run.blocks_added = run.maps_asked * blocks_per_group;
  return step::go_on;
}

step ask_count() {
  dos_print_message_number(map_size_warning, static_cast<std::int32_t>(block_size));
  dos_print_message(run.starting_length != 0 ? expand_prompt : allocate_prompt);
  const plain_line got = dos_read_plain_line(run.answer_line);
  // A longer answer is refused whole, never cut to a count.
  if (got.outcome == line_outcome::too_long) {
    dos_report_answer_too_long(answer_capacity);
    return step::stop;
  }
  if (got.outcome != line_outcome::line) {
    dos_report_input_ended();
    return step::stop;
  }
  const std::string_view answer(run.answer_line.data());  // a zero byte ends the answer
  if (answer.empty()) {
    dos_report(standard_input, "no number of maps given");
    return step::stop;
  }
  run.maps_asked = parse_count(answer);
  if (run.maps_asked < 1) {
    dos_report(standard_input, "\"" + std::string(answer) + "\" is not a number of maps (1 or more)");
    return step::stop;
  }
  return fit_count();
}

// The dialogue's count, or the options' one turned into maps to add.
step take_count() {
  if (!by_options()) return ask_count();
  const std::int32_t have = new_database() ? 0 : run.starting_map_count;
  run.maps_asked = run.request.maps;
  if (run.request.count_from == count_source::total) {
    if (run.request.maps < have) {
      dos_report(database_name, "holds " + maps_text(have) + ", more than " + std::to_string(run.request.maps) +
                                    "; a database is never made shorter; file left as it is");
      return step::stop;
    }
    if (run.request.maps == have) {
      tell_outcome("already " + maps_text(have) + "; nothing changed");
      run.told_unchanged = true;
      return step::stop;
    }
    run.maps_asked = run.request.maps - have;
  }
  if (fit_count() == step::stop) return step::stop;
  if (!run.request.dry_run) return step::go_on;
  tell_outcome(new_database()
                   ? "would create with " + maps_text(run.maps_asked)
                   : "would expand from " + std::to_string(have) + " to " + maps_text(have + run.maps_asked));
  run.told_unchanged = true;
  return step::stop;
}

// The new database under its own name, once its record marks it unfinished.
step make_in_place() {
  if (make_rollback_record() == step::stop) return step::stop;
  const open_result made = dos_create_new(database_name);
  if (made.error != dos_error::none)
    return refuse_with_reason(made.error == dos_error::file_exists ? appeared : open_error);
  run.database = made.handle;
  run.made_here = true;
  const dos_error locked = dos_lock(run.database, 0, 0);
  if (locked == dos_error::none) return step::go_on;
  // Another run opened it before this one could lock it: it is that run's.
  if (locked == dos_error::lock_violation) run.made_here = false;
  return refuse_with_reason(locked == dos_error::lock_violation ? in_use : open_error);
}

step allocation_pass() {
  dos_print_message(allocating);
  run.database_touched = true;
  const allocation result = allocate_blocks(run.database, run.starting_length, run.blocks_added);
  if (result.outcome == allocation_outcome::done) return step::go_on;
  if (result.outcome == allocation_outcome::failed) {
    dos_print_message_number(allocation_error, result.first_missing_block);
    dos_report_last_error(database_name);
  }
  return step::stop;
}

step map_pass() {
  dos_print_message(writing_maps);
  build_later_map_block(block_buffer());
  // A new database's block 0 comes last, with the directory in place (see
  // commit_map_count).
  for (std::int32_t i = new_database() ? blocks_per_group : 0; i < run.blocks_added; i += blocks_per_group)
    if (write_block_or_report(run.old_blocks + i) == step::stop) return step::stop;
  return unless_broken();
}

step directory_pass() {
  dos_print_message(writing_directory);
  build_directory_block(block_buffer());
  return write_block_or_report(global_directory_block);
}

step flush_database() {
  if (dos_flush(run.database) == dos_error::none) return unless_broken();
  return refuse_with_reason(flush_error);
}

// Block 0 counts the new groups only once their map blocks are on disk.
step commit_map_count() {
  if (flush_database() == step::stop) return step::stop;
  if (new_database()) {
    build_first_map_block(block_buffer(), run.maps_asked);
  } else {
    if (read_block_or_report(first_map_block) == step::stop) return step::stop;
    add_to_map_count(block_buffer(), run.maps_asked);
    run.map_count_touched = true;
  }
  return write_block_or_report(first_map_block);
}

// A new database gets its name once it is whole on disk, and never takes
// the name of one that another run made meanwhile.
step name_new_database() {
  const dos_error named = dos_name_file(run.database, database_name);
  if (named == dos_error::file_exists) return refuse_with_reason(appeared);
  if (named != dos_error::none) return refuse_with_reason(flush_error);
  run.named = true;
  if (dos_flush_directory_of(database_name) != dos_error::none) return refuse_with_reason(flush_error);
  return step::go_on;
}

step save_database() {
  if (flush_database() == step::stop) return step::stop;
  if (run.unnamed) {
    if (name_new_database() == step::stop) return step::stop;
  } else {
    release_record();
    const dos_error removed = dos_remove(run.record_path);
    if (removed == dos_error::none) run.record_made = false;
    if (removed != dos_error::none || dos_flush_directory_of(run.record_path) != dos_error::none)
      return refuse_with_reason(flush_error);
  }
  const dos_error closed = dos_close(run.database);
  run.database = dos_handle::none;  // released even when the close failed
  if (closed == dos_error::none) return step::go_on;
  return refuse_with_reason(flush_error);
}

step grow_database() {
  if (run.in_place && make_in_place() == step::stop) return step::stop;
  if (!run.unnamed && !run.in_place && make_rollback_record() == step::stop) return step::stop;
  if (allocation_pass() == step::stop) return step::stop;
  if (map_pass() == step::stop) return step::stop;
  if (new_database() && directory_pass() == step::stop) return step::stop;
  if (commit_map_count() == step::stop) return step::stop;
  return save_database();
}

}  // namespace

int run_dbmake_with(const run_request& request) {
  run = {};
  run.request = request;
  dos_show_transcript(!by_options());
  build_free_block(block_buffer());
  dos_print_message(title);
  if (open_database() == step::stop || check_existing_file() == step::stop || take_count() == step::stop) {
    close_database();
    return run.told_unchanged ? exit_unchanged : exit_not_grown;
  }
  dos_defer_breaks();
  const step grown = grow_database();
  if (grown == step::stop) roll_back();
  release_record();
  // A break too late to undo anything finds the file grown, and that is
  // told before the break ends the process.
  if (grown == step::go_on) dos_print_message(new_database() ? created_message : expanded_message);
  if (grown == step::go_on && by_options())
    tell_outcome(new_database() ? "created with " + maps_text(run.maps_asked)
                                : "expanded from " + std::to_string(run.starting_map_count) + " to " +
                                      maps_text(run.starting_map_count + run.maps_asked));
  dos_resume_breaks();
  return grown == step::go_on ? exit_grown : exit_not_grown;
}

}  // namespace dbmake
