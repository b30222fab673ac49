#include "dbmake/dbmake_run.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "dbmake/allocation.h"
#include "dbmake/count.h"
#include "dbmake/db_block_io.h"
#include "dbmake/step.h"
#include "dos/console.h"
#include "dos/file.h"
#include "dos/process.h"
#include "dos/report.h"
#include "formats/database_check.h"
#include "formats/database_layout.h"
#include "formats/rollback_match.h"

namespace dbmake {
namespace {

constexpr std::string_view database_name = "database.dat";

constexpr std::string_view title = "\nCreate/Expand Database File\n";
constexpr std::string_view open_error = "\nError opening file\n";
constexpr std::string_view in_use = "\nDatabase file is in use by another run; file left as it is.";
constexpr std::string_view not_regular = "\nNot a database file: not a regular file; file left as it is.";
constexpr std::string_view undone = "\nAn unfinished run was undone: the file is back to %ld blocks.";
constexpr std::string_view undo_error = "\nUnable to undo an unfinished run; file left as it is.";
constexpr std::string_view undone_new = "\nAn unfinished run was undone: the file it was making is removed.";
constexpr std::string_view record_not_a_file = "\nThe rollback record's name holds no record; file left as it is.";
constexpr std::string_view record_foreign =
    "\nThe rollback record beside the file is not this file's; file left as it is.";
constexpr std::string_view record_old =
    "\nThe rollback record beside the file is of an older form; file left as it is.";
constexpr std::string_view record_damaged = "\nThe rollback record beside the file is damaged; file left as it is.";
constexpr std::string_view groups_mismatch = "\nMap count does not match the groups in the file; file left as it is.";
constexpr std::string_view file_exists = "\nDatabase file exists (%ld blocks).\a";
constexpr std::string_view not_whole_blocks = "\nFile length is not a whole number of blocks; file left as it is.";
constexpr std::string_view not_a_database = "\nNot a database file: block 0 is not a map block; file left as it is.";
constexpr std::string_view seek_eof_error = "\nUnable to seek to eof.";
constexpr std::string_view map_size_warning = "\nWarning: one map equals 512 x %d bytes of storage.";
constexpr std::string_view expand_prompt = "\nEnter number of maps to expand database: ";
constexpr std::string_view allocate_prompt = "\nEnter number of maps to be allocated: ";
constexpr std::string_view too_many_maps = "\nToo many maps: no more than %d will fit in the file.";
constexpr std::string_view database_full = "\nDatabase file is full: no more maps will fit; file left as it is.";
constexpr std::string_view record_error = "\nUnable to make the rollback record; file left as it is.";
constexpr std::string_view record_refused =
    "\nUnable to make the rollback record: an expansion needs write access to the database's directory; file left "
    "as it is.";
constexpr std::string_view record_refused_reason = "an expansion needs write access to the directory, for this record";
constexpr std::string_view allocating = "\nAllocating blocks...";
constexpr std::string_view allocation_error = "\nI/O error on file, block %d\n";
constexpr std::string_view writing_maps = "\nWriting map blocks...";
constexpr std::string_view block_error = "\nI/O error on block %ld";
constexpr std::string_view writing_directory = "\nWriting global dir...";
constexpr std::string_view flush_error = "\nI/O error saving file to disk.";
constexpr std::string_view appeared = "\nDatabase file appeared meanwhile; it was left as it is.";
constexpr std::string_view cut_back_error = "\nUnable to cut file back to %ld blocks.";
constexpr std::string_view created_message = "\n\nDatabase created.";
constexpr std::string_view expanded_message = "\n\nDatabase expanded.";

constexpr std::string_view standard_input = "standard input";  // where the answers come from

constexpr std::size_t answer_capacity = 63;
// What signed 32-bit byte positions reach: a file this long is full.
constexpr std::int64_t largest_length = std::int64_t{max_blocks} * block_bytes;

// One run's state; a run starts from `run = {}`.
struct run_state {
  run_request request;
  bool told_unchanged = false;  // by options: the run ends here, nothing to write, and said so
  dos_handle database = dos_handle::none;
  // The file really written (a link's target), and its record beside it.
  std::string database_path;
  std::string record_path;
  // No database.dat was found: the new one is built with no name and gets
  // it only once it is whole on disk.
  bool unnamed = false;
  bool named = false;
  // Where files cannot be made without a name, the new one is made under
  // its name while its record marks it unfinished.
  bool in_place = false;
  bool made_here = false;                      // and this run made it
  dos_handle record = dos_handle::none;        // held, and locked, while the run lasts
  bool record_made = false;                    // the rollback record is on disk
  dos_error record_refusal = dos_error::none;  // why the record could not be created
  bool database_touched = false;               // the passes have begun
  bool map_count_touched = false;              // block 0's new count may have reached the file
  std::int64_t starting_length = 0;
  std::int32_t old_blocks = 0;
  std::uint16_t starting_map_count = 0;
  block_image block_0{};  // as the run found them
  block_image block_1{};
  std::int32_t maps_asked = 0;
  std::int32_t blocks_added = 0;
  std::array<char, answer_capacity + 1> answer_line{};
};

run_state run;

bool new_database() { return run.old_blocks == 0; }

bool by_options() { return run.request.count_from != count_source::question; }

// By options, standard output gets one line about the file instead of the
// transcript.
void tell_outcome(const std::string& what) { dos_write_bytes(std::string(database_name) + ": " + what + "\n"); }

std::string maps_text(std::int64_t maps) { return std::to_string(maps) + (maps == 1 ? " map" : " maps"); }

void close_database() {
  if (run.database != dos_handle::none) dos_close(run.database);
  run.database = dos_handle::none;
}

// Tells `message` on the console and the host's reason for `file`.
step refuse_with_reason(std::string_view message, std::string_view file = database_name) {
  dos_write_text(message);
  dos_report_last_error(file);
  return step::stop;
}

// A failed block transfer shows two messages: the routine's own, then this.
step write_block_or_report(std::int32_t n) {
  if (write_db_block(run.database, n) == step::go_on) return step::go_on;
  dos_write_text_number(block_error, n);
  dos_report_last_error(database_name);
  return step::stop;
}

step read_block_or_report(std::int32_t n) {
  if (read_db_block(run.database, n) == step::go_on) return step::go_on;
  dos_write_text_number(block_error, n);
  dos_report_last_error(database_name);
  return step::stop;
}

// A break during the passes ends the run as a failure does; the process
// then ends by it once the file is back as it was.
step unless_broken() { return dos_break_noted() ? step::stop : step::go_on; }

void release_record() {
  if (run.record != dos_handle::none) dos_close(run.record);
  run.record = dos_handle::none;
}

bool remove_record() {
  release_record();
  const dos_error removed = dos_remove(run.record_path);
  if (removed == dos_error::file_not_found) return true;
  return removed == dos_error::none && dos_flush_directory_of(run.record_path) == dos_error::none;
}

step refuse_record(std::string_view message, const std::string& reason) {
  dos_write_text(message);
  dos_report(run.record_path, reason);
  return step::stop;
}

// Something other than a file under the record's name is no record; it
// also keeps a record from being made.
step refuse_not_a_record(dos_entry entry) {
  const std::string what = entry == dos_entry::link        ? "a symbolic link"
                           : entry == dos_entry::directory ? "a directory"
                                                           : "not a plain file";
  return refuse_record(record_not_a_file,
                       what + ", not a rollback record: remove it unless it is someone else's, and run dbmake again");
}

std::string check_then_remove(std::string_view why) {
  return std::string(why) + ": check " + std::string(database_name) + " with talvoinfo, then remove the record";
}

bool read_block_quietly(std::int64_t n, block_span into) {
  return dos_seek(run.database, block_position(static_cast<std::int32_t>(n))).error == dos_error::none &&
         transferred_whole(dos_read(run.database, into), block_size);
}

enum class fit : std::uint8_t { fits, differs, unreadable };

// Whether the database is the one the record was made for, in a state the
// recorded run could have left it in.
fit record_fits_database(const rollback_record& record) {
  database_now now;
  const io_result size = dos_file_length(run.database);
  if (size.error != dos_error::none) return fit::unreadable;
  now.length = size.count;
  const file_number number = dos_file_number(run.database);
  now.file_number = number.number;
  now.file_birth = number.birth;
  now.number_lasts = number.lasting;
  if (now.length >= block_bytes && !read_block_quietly(first_map_block, now.block_0)) return fit::unreadable;
  if (now.length >= 2 * block_bytes && !read_block_quietly(global_directory_block, now.block_1)) return fit::unreadable;
  if (!rollback_record_fits(record, now)) return fit::differs;
  // The new groups' map blocks: not yet written, or as the run writes them.
  block_image image{};
  build_later_map_block(image);
  block_image block{};
  const std::int64_t start = record.starting_length / block_bytes;
  const std::int64_t end =
      std::min(now.length / block_bytes, start + std::int64_t{record.maps_added} * blocks_per_group);
  // (Past the old end, a block a cut left unreadable, as FAT drivers may,
  // is one the undo cuts off anyway.)
  for (std::int64_t n = start == 0 ? blocks_per_group : start; n < end; n += blocks_per_group)
    if (read_block_quietly(n, block) && !laid_by_run(block, image)) return fit::differs;
  return fit::fits;
}

// Removes the file that this run or an unfinished one made under its name.
bool remove_made_file() {
  const dos_error removed = dos_remove(run.database_path);
  return (removed == dos_error::none || removed == dos_error::file_not_found) &&
         dos_flush_directory_of(run.database_path) == dos_error::none;
}

// The unfinished run made the file: undone, there is none.
step remove_made_database() {
  close_database();
  if (!remove_made_file() || !remove_record()) return refuse_with_reason(undo_error);
  dos_write_text(undone_new);
  return step::go_on;
}

step apply_record(const rollback_record& record) {
  if (record.file_made) return remove_made_database();
  bool restored = dos_set_length(run.database, record.starting_length) == dos_error::none;
  if (restored && record.starting_length >= block_bytes) {
    restored = read_db_block(run.database, first_map_block) == step::go_on;
    if (restored) {
      set_map_count(block_buffer(), record.starting_map_count);
      restored = write_db_block(run.database, first_map_block) == step::go_on;
    }
  }
  if (!restored || dos_flush(run.database) != dos_error::none || !remove_record())
    return refuse_with_reason(undo_error);
  dos_write_text_number(undone, static_cast<std::int32_t>(record.starting_length / block_bytes));
  return step::go_on;
}

// A record left by a killed run is undone before anything else, under the
// lock, when it is this file's: the file goes back to the length and map
// count it had before, or goes when that run made it. A record that is not
// this file's, or cannot tell, is left for the operator.
step undo_unfinished_run() {
  const dos_entry entry = dos_entry_of(run.record_path);
  if (entry == dos_entry::none) return step::go_on;
  if (entry != dos_entry::file) return refuse_not_a_record(entry);
  const open_result opened = dos_open_no_link(run.record_path);
  if (opened.error == dos_error::file_not_found) return step::go_on;
  if (opened.error != dos_error::none) return refuse_with_reason(undo_error, run.record_path);
  std::array<std::uint8_t, rollback_record_size + 1> bytes{};
  const io_result got = dos_read(opened.handle, bytes);
  dos_close(opened.handle);
  if (got.error != dos_error::none) return refuse_with_reason(undo_error, run.record_path);
  const decoded_rollback decoded = decode_rollback_record(std::span(bytes).first(static_cast<std::size_t>(got.count)));
  switch (decoded.form) {
    case rollback_form_found::torn:
      // Torn before it reached the disk: nothing was written yet.
      if (remove_record()) return step::go_on;
      return refuse_with_reason(undo_error, run.record_path);
    case rollback_form_found::old:
      return refuse_record(record_old,
                           check_then_remove("an older dbmake's record, which cannot tell which file it was made for"));
    case rollback_form_found::damaged:
      return refuse_record(record_damaged, check_then_remove("its fields contradict each other"));
    case rollback_form_found::record:
      break;
  }
  switch (record_fits_database(decoded.record)) {
    case fit::unreadable:
      return refuse_with_reason(undo_error);
    case fit::differs:
      return refuse_record(record_foreign, "made for another file than " + std::string(database_name) +
                                               " or another state of it: if talvoinfo finds " +
                                               std::string(database_name) + " sound, remove the record");
    case fit::fits:
      break;
  }
  return apply_record(decoded.record);
}

// A dry run undoes nothing, so past a record left by a killed run it cannot
// tell what the file would hold; it says so and ends there.
step tell_unfinished_run() {
  if (dos_entry_of(run.record_path) == dos_entry::none) return step::go_on;
  tell_outcome("would first undo an unfinished run");
  run.told_unchanged = true;
  return step::stop;
}

step open_existing(const open_result& opened) {
  run.database = opened.handle;
  if (dos_is_device(run.database)) {
    dos_write_text(not_regular);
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

// A record with no database beside it belongs to no file; it must not be
// applied to the new one. One that a run holds marks the file that run is
// making in its place.
step drop_orphan_record() {
  const dos_entry entry = dos_entry_of(run.record_path);
  if (entry == dos_entry::none) return step::go_on;
  if (entry != dos_entry::file) return refuse_not_a_record(entry);
  const open_result opened = dos_open_no_link(run.record_path);
  if (opened.error == dos_error::file_not_found) return step::go_on;
  if (opened.error != dos_error::none) return refuse_with_reason(open_error, run.record_path);
  const dos_error locked = dos_lock(opened.handle, 0, 0);
  dos_close(opened.handle);
  if (locked != dos_error::none) return refuse_with_reason(locked == dos_error::lock_violation ? in_use : open_error);
  if (!remove_record()) return refuse_with_reason(open_error, run.record_path);
  return step::go_on;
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
    dos_write_text(groups_mismatch);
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
  dos_write_text_number(file_exists, run.old_blocks);
  if (run.starting_length % block_bytes != 0) {
    dos_write_text(not_whole_blocks);
    dos_report(database_name, "its length, " + std::to_string(run.starting_length) +
                                  " bytes, is not a whole number of 1024-byte blocks");
    return step::stop;
  }
  if (read_block_or_report(first_map_block) == step::stop) return step::stop;
  if (!is_map_block(block_buffer())) {
    dos_write_text(not_a_database);
    dos_report(database_name, "block 0 is not a map block");
    return step::stop;
  }
  std::copy(block_buffer().begin(), block_buffer().end(), run.block_0.begin());
  run.starting_map_count = map_count_of(run.block_0);
  if (run.starting_length > largest_length) {
    dos_write_text(seek_eof_error);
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
    dos_write_text(database_full);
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
    dos_write_text_number(too_many_maps, maps_that_fit());
    dos_report(database_name, "no more than " + std::to_string(maps_that_fit()) + " maps will fit in the file");
    return step::stop;
  }
  run.blocks_added = run.maps_asked * blocks_per_group;
  return step::go_on;
}

step ask_count() {
  dos_write_text_number(map_size_warning, static_cast<std::int32_t>(block_size));
  dos_write_text(run.starting_length != 0 ? expand_prompt : allocate_prompt);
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

// Before the first byte of an expansion is written, how to undo it is on
// disk beside the database.
// A new database's made in place is held locked until it is removed, so
// that another run tells it from one a killed run left.
bool write_rollback_record() {
  rollback_record record = rollback_record_of(run.starting_length, run.block_0, run.block_1, run.maps_asked);
  record.file_made = run.in_place;
  if (!run.in_place) {
    const file_number number = dos_file_number(run.database);
    record.file_number = number.number;
    record.file_birth = number.birth;
    record.number_lasts = number.lasting;
  }
  const rollback_image image = encode_rollback_record(record);
  const open_result made = dos_create_new(run.record_path);
  run.record_refusal = made.error;
  if (made.error != dos_error::none) return false;
  run.record = made.handle;
  // (Only a record without its database beside it needs the lock: the
  // database's own lock keeps other runs from an expansion's.)
  const bool written = (!run.in_place || dos_lock(run.record, 0, 0) == dos_error::none) &&
                       transferred_whole(dos_write(run.record, image), image.size()) &&
                       dos_flush(run.record) == dos_error::none;
  if (written && dos_flush_directory_of(run.record_path) == dos_error::none) {
    run.record_made = true;
    return true;
  }
  remove_record();
  return false;
}

step make_rollback_record() {
  if (write_rollback_record()) return step::go_on;
  if (run.record_refusal != dos_error::access_denied) return refuse_with_reason(record_error, run.record_path);
  dos_write_text(record_refused);
  dos_report_last_error(run.record_path, record_refused_reason);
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
  dos_write_text(allocating);
  run.database_touched = true;
  const allocation result = allocate_blocks(run.database, run.starting_length, run.blocks_added);
  if (result.outcome == allocation_outcome::done) return step::go_on;
  if (result.outcome == allocation_outcome::failed) {
    dos_write_text_number(allocation_error, result.first_missing_block);
    dos_report_last_error(database_name);
  }
  return step::stop;
}

step map_pass() {
  dos_write_text(writing_maps);
  build_later_map_block(block_buffer());
  // A new database's block 0 comes last, with the directory in place (see
  // commit_map_count).
  for (std::int32_t i = new_database() ? blocks_per_group : 0; i < run.blocks_added; i += blocks_per_group)
    if (write_block_or_report(run.old_blocks + i) == step::stop) return step::stop;
  return unless_broken();
}

step directory_pass() {
  dos_write_text(writing_directory);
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

// A new database that failed is only let go: it has no name, or loses the
// one it was given.
void discard_new_database() {
  close_database();
  if (run.named &&
      (dos_remove(database_name) != dos_error::none || dos_flush_directory_of(database_name) != dos_error::none))
    dos_write_text_number(cut_back_error, 0);
}

// Puts the file back as it was when the run began; says so when it cannot.
// The rollback record is on disk until the file is back, so that the next
// run finishes the job when this one cannot.
void roll_back() {
  if (run.unnamed) {
    discard_new_database();
    return;
  }
  if (run.in_place) {
    close_database();
    const bool removed = !run.made_here || remove_made_file();
    // Kept while the file may still be there, so that the next run removes it.
    if (!removed || (run.record_made && !remove_record())) dos_write_text_number(cut_back_error, 0);
    release_record();
    return;
  }
  if (!run.database_touched) {
    close_database();
    return;
  }
  // Gone already when only the end of the run failed: put it back first.
  if (!run.record_made && !write_rollback_record()) {
    dos_write_text_number(cut_back_error, run.old_blocks);
    close_database();
    return;
  }
  if (run.database == dos_handle::none) {
    const open_result reopened = dos_open(run.database_path);
    if (reopened.error != dos_error::none || dos_lock(reopened.handle, 0, 0) != dos_error::none) {
      if (reopened.error == dos_error::none) dos_close(reopened.handle);
      dos_write_text_number(cut_back_error, run.old_blocks);
      return;
    }
    run.database = reopened.handle;
  }
  bool restored = true;
  if (run.map_count_touched) {
    set_map_count(block_buffer(), run.starting_map_count);
    restored = write_db_block(run.database, first_map_block) == step::go_on;
  }
  restored = restored && dos_set_length(run.database, run.starting_length) == dos_error::none &&
             dos_flush(run.database) == dos_error::none && remove_record();
  if (!restored) dos_write_text_number(cut_back_error, run.old_blocks);
  close_database();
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
  dos_write_text(title);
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
  if (grown == step::go_on) dos_write_text(new_database() ? created_message : expanded_message);
  if (grown == step::go_on && by_options())
    tell_outcome(new_database() ? "created with " + maps_text(run.maps_asked)
                                : "expanded from " + std::to_string(run.starting_map_count) + " to " +
                                      maps_text(run.starting_map_count + run.maps_asked));
  dos_resume_breaks();
  return grown == step::go_on ? exit_grown : exit_not_grown;
}

}  // namespace dbmake
