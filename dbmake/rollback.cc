#include "dbmake/rollback.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "dbmake/block_io.h"
#include "dbmake/run_state.h"
#include "dos/console.h"
#include "dos/crlf_message.h"
#include "dos/file.h"
#include "dos/report.h"
#include "formats/database_layout.h"
#include "formats/partly_written.h"
#include "formats/rollback_match.h"

namespace dbmake {
namespace {

constexpr std::string_view undone = crlf_message<"\nAn unfinished run was undone: the file is back to %ld blocks.">;
constexpr std::string_view undo_error = crlf_message<"\nUnable to undo an unfinished run; file left as it is.">;
constexpr std::string_view undone_new =
    crlf_message<"\nAn unfinished run was undone: the file it was making is removed.">;
constexpr std::string_view record_not_a_file =
    crlf_message<"\nThe rollback record's name holds no record; file left as it is.">;
constexpr std::string_view record_foreign =
    crlf_message<"\nThe rollback record beside the file is not this file's; file left as it is.">;
constexpr std::string_view record_old =
    crlf_message<"\nThe rollback record beside the file is of an older form; file left as it is.">;
constexpr std::string_view record_damaged =
    crlf_message<"\nThe rollback record beside the file is damaged; file left as it is.">;
constexpr std::string_view record_error = crlf_message<"\nUnable to make the rollback record; file left as it is.">;
constexpr std::string_view record_refused = crlf_message<
    "\nUnable to make the rollback record: an expansion needs write access to the database's directory; file left "
    "as it is.">;
constexpr std::string_view record_refused_reason = "an expansion needs write access to the directory, for this record";
constexpr std::string_view cut_back_error = crlf_message<"\nUnable to cut file back to %ld blocks.">;

}  // namespace

void release_record() {
  if (run.record != dos_handle::none) dos_close(run.record);
  run.record = dos_handle::none;
}

namespace {

bool remove_record() {
  release_record();
  return dos_remove_lasting(run.record_path) == dos_error::none;
}

step refuse_record(std::string_view message, const std::string& reason) {
  dos_print_message(message);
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

// Opens the record a run left beside the file, never through a link: go_on
// with `record` none when there is none; stop when its name holds something
// else, or the open is refused, told with `refused`.
step open_left_record(std::string_view refused, dos_handle& record) {
  record = dos_handle::none;
  const dos_entry entry = dos_entry_of(run.record_path);
  if (entry == dos_entry::none) return step::go_on;
  if (entry != dos_entry::file) return refuse_not_a_record(entry);
  const open_result opened = dos_open_no_link(run.record_path);
  if (opened.error == dos_error::file_not_found) return step::go_on;
  if (opened.error != dos_error::none) return refuse_with_reason(refused, run.record_path);
  record = opened.handle;
  return step::go_on;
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
    if (read_block_quietly(n, block) && !part_of(block, image)) return fit::differs;
  return fit::fits;
}

// Removes the file that this run or an unfinished one made under its name.
bool remove_made_file() { return dos_remove_lasting(run.database_path) == dos_error::none; }

// The unfinished run made the file: undone, there is none.
step remove_made_database() {
  close_database();
  if (!remove_made_file() || !remove_record()) return refuse_with_reason(undo_error);
  dos_print_message(undone_new);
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
  dos_print_message_number(undone, static_cast<std::int32_t>(record.starting_length / block_bytes));
  return step::go_on;
}

}  // namespace

// A record left by a killed run is undone before anything else, under the
// lock, when it is this file's: the file goes back to the length and map
// count it had before, or goes when that run made it. A record that is not
// this file's, or cannot tell, is left for the operator.
step undo_unfinished_run() {
  dos_handle record = dos_handle::none;
  if (open_left_record(undo_error, record) == step::stop) return step::stop;
  if (record == dos_handle::none) return step::go_on;
  std::array<std::uint8_t, rollback_record_size + 1> bytes{};
  const io_result got = dos_read(record, bytes);
  dos_close(record);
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
      return refuse_record(record_damaged, check_then_remove(got.count > std::int64_t{rollback_record_size}
                                                                 ? "it is longer than a record"
                                                                 : "its fields contradict each other"));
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

// A record with no database beside it belongs to no file; it must not be
// applied to the new one. One that a run holds marks the file that run is
// making in its place.
step drop_orphan_record() {
  dos_handle record = dos_handle::none;
  if (open_left_record(open_error, record) == step::stop) return step::stop;
  if (record == dos_handle::none) return step::go_on;
  const dos_error locked = dos_lock(record, 0, 0);
  dos_close(record);
  if (locked != dos_error::none) return refuse_with_reason(locked == dos_error::lock_violation ? in_use : open_error);
  if (!remove_record()) return refuse_with_reason(open_error, run.record_path);
  return step::go_on;
}

namespace {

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

}  // namespace

step make_rollback_record() {
  if (write_rollback_record()) return step::go_on;
  if (run.record_refusal != dos_error::access_denied) return refuse_with_reason(record_error, run.record_path);
  dos_print_message(record_refused);
  dos_report_last_error(run.record_path, record_refused_reason);
  return step::stop;
}

namespace {

// A new database that failed is only let go: it has no name, or loses the
// one it was given.
void discard_new_database() {
  close_database();
  if (run.named &&
      (dos_remove(database_name) != dos_error::none || dos_flush_directory_of(database_name) != dos_error::none))
    dos_print_message_number(cut_back_error, 0);
}

}  // namespace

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
    if (!removed || (run.record_made && !remove_record())) dos_print_message_number(cut_back_error, 0);
    release_record();
    return;
  }
  if (!run.database_touched) {
    close_database();
    return;
  }
  // Gone already when only the end of the run failed: put it back first.
  if (!run.record_made && !write_rollback_record()) {
    dos_print_message_number(cut_back_error, run.old_blocks);
    close_database();
    return;
  }
  if (run.database == dos_handle::none) {
    const open_result reopened = dos_open(run.database_path);
    if (reopened.error != dos_error::none || dos_lock(reopened.handle, 0, 0) != dos_error::none) {
      if (reopened.error == dos_error::none) dos_close(reopened.handle);
      dos_print_message_number(cut_back_error, run.old_blocks);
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
  if (!restored) dos_print_message_number(cut_back_error, run.old_blocks);
  close_database();
}

}  // namespace dbmake
