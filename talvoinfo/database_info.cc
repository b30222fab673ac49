#include "talvoinfo/database_info.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/database_check.h"
#include "formats/rollback_match.h"
#include "talvoinfo/block_io.h"
#include "talvoinfo/emit.h"
#include "talvoinfo/state.h"
#include "talvoinfo/trouble.h"

namespace talvoinfo {

namespace {

constexpr std::string_view problem_unfinished_expansion = "unfinished_expansion";
constexpr std::string_view problem_rollback_unreadable = "rollback_record_unreadable";
constexpr std::string_view problem_rollback_unusable = "rollback_record_unusable";
constexpr std::int64_t tenths_per_whole = 1000;

bool read_failed(std::int64_t at, bool refused) {
  run.look.failed_at = at;
  run.look.read_refused = refused;
  return false;
}

bool read_block(dos_handle file, std::int32_t n, block_image& block) {
  const auto got = read_at(file, block_position(n), block);
  if (got && *got == block_size) return true;
  return read_failed(std::int64_t{block_position(n)} + static_cast<std::int64_t>(got.value_or(0)), !got);
}

bool read_facts(dos_handle file, std::int64_t length, std::span<const std::uint8_t> head) {
  run.look.facts.length = length;
  if (head.size() < block_size) return false;
  const const_block_span first(head.first(block_size));
  run.look.facts.map_count = map_count_of(first);
  run.look.facts.directory_entry = first[type_table_offset + global_directory_block];
  if (whole_blocks_of(length) > global_directory_block) {
    if (head.size() < (global_directory_block + 1) * block_size)
      return read_failed(static_cast<std::int64_t>(head.size()), false);
    run.look.facts.directory_own_type = head[global_directory_block * block_size + own_type_offset];
  }
  // Block 0 is in the head already; the finder asks for it first.
  group_finder finder = start_group_finder(length);
  alignas(page_bytes) block_image block{};
  for (std::int64_t n = block_wanted(finder); n >= 0; n = block_wanted(finder)) {
    if (n == first_map_block) {
      see_block(finder, first);
      continue;
    }
    if (!read_block(file, static_cast<std::int32_t>(n), block)) return false;
    see_block(finder, block);
  }
  run.look.facts.group_starts = std::move(finder.groups);
  run.look.facts.first_gap = finder.first_gap;
  return true;
}

std::int32_t block_of(std::int64_t offset) { return static_cast<std::int32_t>(offset / block_bytes); }

// The stretches of data from `from` on and before `end`, widened to whole
// blocks, as many as a batch holds; none when only a hole is left.
std::optional<std::span<const data_extent>> find_data(dos_handle file, std::int64_t from, std::int64_t end) {
  std::size_t found = 0;
  while (found < run.scan.extents.size() && from < end) {
    const data_extent data = dos_next_data(file, from, end);
    if (data.error != dos_error::none) {
      read_failed(from, true);
      return std::nullopt;
    }
    if (data.start >= data.end) break;
    const std::int64_t start = data.start / block_bytes * block_bytes;
    const std::int64_t stop = std::min(end, (data.end + block_bytes - 1) / block_bytes * block_bytes);
    if (found > 0 && start <= run.scan.extents[found - 1].end)
      run.scan.extents[found - 1].end = stop;
    else
      run.scan.extents[found++] = data_extent{start, stop, dos_error::none};
    from = stop;
  }
  return std::span<const data_extent>(run.scan.extents).first(found);
}

// Reads whole blocks [from, to) a chunk at a time and checks them.
bool scan_data(dos_handle file, std::int64_t from, std::int64_t to, free_block_scan& scan) {
  while (from < to) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(to - from, scan_chunk));
    const auto got = read_at(file, from, std::span(run.scan.chunk).first(want));
    if (!got || *got != want) return read_failed(from + static_cast<std::int64_t>(got.value_or(0)), !got);
    scan_free_blocks(scan, std::span(run.scan.chunk).first(want), block_of(from), run.look.problems);
    from += static_cast<std::int64_t>(want);
  }
  return true;
}

// Every block that a type table calls free must be zero. Only what the
// host calls data is read: a hole reads as zeros, so no free block in it is
// at fault, and a group that starts in one has no type table.
bool verify_free_blocks(dos_handle file, std::int64_t length) {
  const std::int64_t end = whole_blocks_of(length) * block_bytes;
  free_block_scan scan;
  run.scan.extents.resize(extent_batch);
  std::int64_t done = 0;
  bool scattered = false;
  for (bool more = true; more && done < end;) {
    const auto found = find_data(file, done, end);
    if (!found) return false;
    // A file that is data from end to end is read straight through, read-ahead and all.
    if (!scattered && !found->empty() && (found->front().start != 0 || found->front().end != end)) {
      dos_expect_scattered_reads(file);
      scattered = true;
    }
    for (const data_extent& data : *found) {
      scan_zero_blocks(scan, block_of(done), block_of(data.start) - block_of(done));
      if (!scan_data(file, data.start, data.end, scan)) return false;
      done = data.end;
    }
    more = found->size() == run.scan.extents.size();  // a short batch ends at the end or in the last hole
  }
  scan_zero_blocks(scan, block_of(done), block_of(end) - block_of(done));
  return true;
}

void unusable_record(const std::string& name, rollback_state state, const std::string& what) {
  run.look.rollback = state;
  run.look.problems.push_back(layout_problem{problem_rollback_unusable, problem_place::byte, 0,
                                             name + ", beside it, is " + what +
                                                 ": dbmake will not expand the file while it is there; if the file "
                                                 "is otherwise sound, remove it"});
}

// The record lies beside the file really read (a link's target).
void read_rollback(dos_handle file, std::string_view path) {
  const std::string name = rollback_record_path(dos_path_of(file, path));
  const dos_entry entry = dos_entry_of(name);
  if (entry == dos_entry::none) return;
  if (entry == dos_entry::link || entry == dos_entry::directory || entry == dos_entry::other) {
    unusable_record(name, rollback_state::not_a_file, entry == dos_entry::link ? "a symbolic link" : "not a file");
    return;
  }
  const open_result opened = dos_open_host_path_for_reading(name);  // beside a host path, a host path
  if (opened.error == dos_error::file_not_found || opened.error == dos_error::path_not_found) return;
  std::array<std::uint8_t, rollback_record_size + 1> bytes{};
  std::optional<std::size_t> got;
  if (opened.error == dos_error::none) {
    got = read_at(opened.handle, 0, bytes);
    dos_close(opened.handle);
  }
  if (!got) {
    run.look.rollback = rollback_state::unreadable;
    run.look.problems.push_back(
        layout_problem{problem_rollback_unreadable, problem_place::byte, 0, name + ", beside it, cannot be read"});
    return;
  }
  const decoded_rollback decoded = decode_rollback_record(std::span(bytes).first(*got));
  switch (decoded.form) {
    case rollback_form_found::torn:
      run.look.rollback = rollback_state::torn;
      return;
    case rollback_form_found::old:
      unusable_record(name, rollback_state::old, "an older dbmake's record, which does not tell its file");
      return;
    case rollback_form_found::damaged:
      unusable_record(
          name, rollback_state::damaged,
          *got > rollback_record_size ? "longer than a record" : "a record whose fields contradict each other");
      return;
    case rollback_form_found::record:
      break;
  }
  run.look.record = decoded.record;
  run.look.rollback = rollback_state::unfinished;
}

// Whether the record could be this file's, as dbmake asks it (but for the
// new groups' map blocks, which dbmake reads too).
bool record_fits(dos_handle file, std::int64_t length, std::span<const std::uint8_t> head) {
  database_now now;
  now.length = length;
  const file_number number = dos_file_number(file);
  now.file_number = number.number;
  now.file_birth = number.birth;
  now.number_lasts = number.lasting;
  if (head.size() >= block_size) std::copy_n(head.begin(), block_size, now.block_0.begin());
  if (head.size() >= 2 * block_size) std::copy_n(head.begin() + block_size, block_size, now.block_1.begin());
  return rollback_record_fits(run.look.record, now);
}

// A record that no run holds the lock of is an unfinished run's, when it is
// this file's.
void judge_rollback(dos_handle file, std::int64_t length, std::span<const std::uint8_t> head) {
  if (run.look.rollback != rollback_state::unfinished) return;
  if (run.look.in_use) {
    run.look.rollback = rollback_state::in_progress;
    return;
  }
  if (!record_fits(file, length, head)) {
    run.look.rollback = rollback_state::foreign;
    run.look.problems.push_back(layout_problem{problem_rollback_unusable, problem_place::byte, 0,
                                               "the rollback record beside it was made for another file or another "
                                               "state of it: dbmake will not expand the file while it is there; if the "
                                               "file is otherwise sound, remove it"});
    return;
  }
  const std::string undo = run.look.record.file_made
                               ? "removes the file that run was making"
                               : "puts the file back to " + std::to_string(run.look.record.starting_length) +
                                     " bytes and " + std::to_string(run.look.record.starting_map_count) + " maps";
  run.look.problems.push_back(layout_problem{
      problem_unfinished_expansion, problem_place::byte, run.look.record.starting_length,
      "an unfinished run's rollback record is beside it: if it is this file's, the next dbmake run " + undo});
}

std::int64_t tenths_in_use(const database_usage& usage) {
  const std::int64_t total = usage.in_use + usage.free;
  if (total == 0) return 0;
  return (usage.in_use * tenths_per_whole + total / 2) / total;
}

// Appends `text` at `at`, which has room for it.
char* put(char* at, std::string_view text) { return std::copy(text.begin(), text.end(), at); }

constexpr std::size_t most_digits = 11;  // of an int32_t: a sign and ten digits

char* put(char* at, std::int32_t n) { return std::to_chars(at, at + most_digits, n).ptr; }

void emit_groups() {
  const database_usage usage = usage_of(run.look.facts);
  emit_begin_list("groups", "groups", usage.groups);
  // One line for each of up to 4096 groups, as this is most of what a look
  // at a large database costs: put together in place, nothing allocated.
  constexpr std::string_view block_words = "map block ";
  constexpr std::string_view count_words = ": free count ";
  std::array<char, block_words.size() + count_words.size() + 2 * most_digits> line{};
  for (const map_block_state& s : run.look.facts.group_starts) {
    if (!holds_map_block(s)) continue;
    const char* end = put(put(put(put(line.data(), block_words), s.block), count_words), s.free_count);
    const std::array<item_number, 3> numbers{
        {{"map_block", s.block}, {"free_count", s.free_count}, {"free_entries", s.free_entries}}};
    emit_item(std::string_view(line.data(), static_cast<std::size_t>(end - line.data())), numbers);
  }
  emit_end_list();
  emit_number("blocks_in_use", "blocks in use", usage.in_use);
  emit_number("blocks_free", "blocks free", usage.free);
  emit_tenths("percent_in_use", "in use", tenths_in_use(usage), "%");
}

void emit_directory() {
  emit_begin_object("global_directory", "global directory");
  emit_number("block", "block", global_directory_block);
  emit_number("type_in_block_0", "type in block 0's table", run.look.facts.directory_entry);
  if (run.look.facts.directory_own_type)
    emit_number("own_type", "own type", *run.look.facts.directory_own_type);
  else
    emit_null("own_type", "own type", "not in the file");
  emit_end_object();
}

void emit_rollback() {
  switch (run.look.rollback) {
    case rollback_state::none:
      emit_null("rollback", "rollback record", "none");
      return;
    case rollback_state::unfinished:
    case rollback_state::in_progress:
      emit_begin_object("rollback", "rollback record");
      emit_word("state", "state",
                run.look.rollback == rollback_state::in_progress
                    ? (run.look.record.file_made ? "creation in progress" : "expansion in progress")
                    : (run.look.record.file_made ? "unfinished creation" : "unfinished expansion"));
      emit_number("starting_length", "starting length", run.look.record.starting_length, "bytes");
      emit_number("starting_map_count", "starting map count", run.look.record.starting_map_count);
      emit_number("maps_added", "maps added", run.look.record.maps_added);
      emit_end_object();
      return;
    case rollback_state::torn:
      emit_begin_object("rollback", "rollback record");
      emit_word("state", "state", "torn (bad checksum): nothing was written; the next dbmake run removes it");
      emit_end_object();
      return;
    case rollback_state::old:
    case rollback_state::damaged:
    case rollback_state::not_a_file:
    case rollback_state::foreign:
      emit_begin_object("rollback", "rollback record");
      emit_word("state", "state",
                run.look.rollback == rollback_state::old       ? "older form, never applied"
                : run.look.rollback == rollback_state::damaged ? "damaged, never applied"
                : run.look.rollback == rollback_state::foreign ? "another file's, never applied"
                                                               : "not a file, never applied");
      emit_end_object();
      return;
    case rollback_state::unreadable:
      emit_begin_object("rollback", "rollback record");
      emit_word("state", "state", "unreadable");
      emit_end_object();
      return;
  }
}

}  // namespace

info_outcome show_database(dos_handle file, std::string_view path, std::int64_t length,
                           std::span<const std::uint8_t> head, bool verify_free, bool in_use) {
  run.look = {};
  // Reading every block first leaves the map blocks in the cache for
  // read_facts, rather than fetching them one by one from the disk first.
  if (verify_free && !verify_free_blocks(file, length))
    return unreadable_at(path, run.look.failed_at, run.look.read_refused);
  if (!read_facts(file, length, head)) return unreadable_at(path, run.look.failed_at, run.look.read_refused);
  const std::vector<layout_problem> layout = check_database(run.look.facts);
  run.look.problems.insert(run.look.problems.begin(), layout.begin(), layout.end());
  read_rollback(file, path);
  // A run that began after the file was opened holds the lock as long as
  // its record is there, so it is asked again once the record is read.
  run.look.in_use = in_use || held_by_another_run(file);
  judge_rollback(file, length, head);

  emit_begin_file(path, "database", "database");
  emit_in_use(run.look.in_use);
  emit_number("length", "length", length, "bytes");
  emit_number("blocks", "blocks", length / block_bytes);
  emit_number("map_count", "map count", run.look.facts.map_count);
  emit_groups();
  emit_directory();
  emit_rollback();
  emit_flag("free_blocks_verified", "free blocks verified", verify_free, "yes", "no");
  emit_problems(run.look.problems, run.look.in_use);
  emit_end_file();
  return outcome_of(!run.look.problems.empty(), run.look.in_use);
}

}  // namespace talvoinfo
