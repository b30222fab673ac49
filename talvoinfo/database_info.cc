#include "talvoinfo/database_info.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/database_check.h"
#include "formats/rollback_record.h"
#include "talvoinfo/emit.h"
#include "talvoinfo/file_read.h"
#include "talvoinfo/trouble.h"

namespace talvoinfo {

namespace {

constexpr std::string_view problem_unfinished_expansion = "unfinished_expansion";
constexpr std::string_view problem_rollback_unreadable = "rollback_record_unreadable";
constexpr std::size_t scan_chunk = 1024 * 1024;
// The host copies into a buffer that starts on a page faster than into one
// that does not: by a quarter on some machines, several times on others.
constexpr std::size_t page_bytes = 4096;
// How many stretches of data are found before any of them is read: found
// first, so that reading cannot bring holes into the cache, where the host
// would count them as data; a batch at a time, so that a file in many
// pieces needs no more memory.
constexpr std::size_t extent_batch = 1024;
constexpr std::int64_t tenths_per_whole = 1000;

enum class rollback_state : std::uint8_t { none, unfinished, in_progress, torn, unreadable };

// What looking at one database found; each look starts from `look = {}`.
struct look_state {
  database_facts facts;
  std::vector<layout_problem> problems;
  rollback_state rollback = rollback_state::none;
  rollback_record record;
  bool in_use = false;
  // Where a read failed: refused by the host, or the file ended there.
  std::int64_t failed_at = 0;
  bool read_refused = false;
};

look_state look;
// What --verify-free reads into, and where it reads, kept from one file to the next.
alignas(page_bytes) std::array<std::uint8_t, scan_chunk> chunk;
std::array<data_extent, extent_batch> extents;

bool read_failed(std::int64_t at, bool refused) {
  look.failed_at = at;
  look.read_refused = refused;
  return false;
}

bool read_block(dos_handle file, std::int32_t n, block_image& block) {
  const auto got = read_at(file, block_position(n), block);
  if (got && *got == block_size) return true;
  return read_failed(std::int64_t{block_position(n)} + static_cast<std::int64_t>(got.value_or(0)), !got);
}

bool read_facts(dos_handle file, std::int64_t length, std::span<const std::uint8_t> head) {
  look.facts.length = length;
  if (head.size() < block_size) return false;
  const const_block_span first(head.first(block_size));
  look.facts.map_count = map_count_of(first);
  look.facts.directory_entry = first[type_table_offset + global_directory_block];
  if (whole_blocks_of(length) > global_directory_block) {
    if (head.size() < (global_directory_block + 1) * block_size)
      return read_failed(static_cast<std::int64_t>(head.size()), false);
    look.facts.directory_own_type = head[global_directory_block * block_size + own_type_offset];
  }
  const std::int32_t starts = group_starts_in(length);
  look.facts.group_starts.reserve(static_cast<std::size_t>(starts));
  if (starts > 0) look.facts.group_starts.push_back(map_block_state_of(first, first_map_block));
  alignas(page_bytes) block_image block{};
  for (std::int32_t g = 1; g < starts; ++g) {
    const std::int32_t n = g * blocks_per_group;
    if (!read_block(file, n, block)) return false;
    look.facts.group_starts.push_back(map_block_state_of(block, n));
  }
  return true;
}

std::int32_t block_of(std::int64_t offset) { return static_cast<std::int32_t>(offset / block_bytes); }

// The stretches of data from `from` on and before `end`, widened to whole
// blocks, as many as a batch holds; none when only a hole is left.
std::optional<std::span<const data_extent>> find_data(dos_handle file, std::int64_t from, std::int64_t end) {
  std::size_t found = 0;
  while (found < extents.size() && from < end) {
    const data_extent data = dos_next_data(file, from, end);
    if (data.error != dos_error::none) {
      read_failed(from, true);
      return std::nullopt;
    }
    if (data.start >= data.end) break;
    const std::int64_t start = data.start / block_bytes * block_bytes;
    const std::int64_t stop = std::min(end, (data.end + block_bytes - 1) / block_bytes * block_bytes);
    if (found > 0 && start <= extents[found - 1].end)
      extents[found - 1].end = stop;
    else
      extents[found++] = data_extent{start, stop, dos_error::none};
    from = stop;
  }
  return std::span<const data_extent>(extents).first(found);
}

// Reads whole blocks [from, to) a chunk at a time and checks them.
bool scan_data(dos_handle file, std::int64_t from, std::int64_t to, free_block_scan& scan) {
  while (from < to) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(to - from, scan_chunk));
    const auto got = read_at(file, from, std::span(chunk).first(want));
    if (!got || *got != want) return read_failed(from + static_cast<std::int64_t>(got.value_or(0)), !got);
    scan_free_blocks(scan, std::span(chunk).first(want), block_of(from), look.problems);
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
    more = found->size() == extents.size();  // a short batch ends at the end or in the last hole
  }
  scan_zero_blocks(scan, block_of(done), block_of(end) - block_of(done));
  return true;
}

// The record lies beside the database, whatever the database's name.
std::string rollback_path(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  const std::string_view directory = slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
  return std::string(directory) + std::string(rollback_record_name);
}

void read_rollback(std::string_view path) {
  const std::string name = rollback_path(path);
  const open_result opened = dos_open_host_path_for_reading(name);  // beside a host path, a host path
  if (opened.error == dos_error::file_not_found || opened.error == dos_error::path_not_found) return;
  std::array<std::uint8_t, rollback_record_size + 1> bytes{};
  std::optional<std::size_t> got;
  if (opened.error == dos_error::none) {
    got = read_at(opened.handle, 0, bytes);
    dos_close(opened.handle);
  }
  if (!got) {
    look.rollback = rollback_state::unreadable;
    look.problems.push_back(
        layout_problem{problem_rollback_unreadable, problem_place::byte, 0, name + ", beside it, cannot be read"});
    return;
  }
  const std::optional<rollback_record> decoded = decode_rollback_record(std::span(bytes).first(*got));
  if (!decoded) {
    look.rollback = rollback_state::torn;
    return;
  }
  look.record = *decoded;
  look.rollback = rollback_state::unfinished;
}

// A record that no run holds the lock of is an unfinished run's.
void judge_rollback() {
  if (look.rollback != rollback_state::unfinished) return;
  if (look.in_use) {
    look.rollback = rollback_state::in_progress;
    return;
  }
  look.problems.push_back(layout_problem{
      problem_unfinished_expansion, problem_place::byte, look.record.starting_length,
      "an unfinished expansion's rollback record is beside it: the next dbmake run puts the file back to " +
          std::to_string(look.record.starting_length) + " bytes and " + std::to_string(look.record.starting_map_count) +
          " maps"});
}

std::int64_t tenths_in_use(const database_usage& usage) {
  const std::int64_t total = usage.in_use + usage.free;
  if (total == 0) return 0;
  return (usage.in_use * tenths_per_whole + total / 2) / total;
}

void append_number(std::string& text, std::int64_t n) {
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.begin(), digits.end(), n).ptr;
  text.append(digits.begin(), end);
}

void emit_groups() {
  const database_usage usage = usage_of(look.facts);
  emit_begin_list("groups", "groups", usage.groups);
  // One line for each of up to 4096 groups: built in one buffer, not from
  // temporaries, as this is most of what a look at a large database costs.
  std::string line;
  for (const map_block_state& s : look.facts.group_starts) {
    if (!holds_map_block(s)) continue;
    line.assign("map block ");
    append_number(line, s.block);
    line.append(": free count ");
    append_number(line, s.free_count);
    emit_begin_item(line);
    emit_number("map_block", "", s.block);
    emit_number("free_count", "", s.free_count);
    emit_number("free_entries", "", s.free_entries);
    emit_end_item();
  }
  emit_end_list();
  emit_number("blocks_in_use", "blocks in use", usage.in_use);
  emit_number("blocks_free", "blocks free", usage.free);
  emit_tenths("percent_in_use", "in use", tenths_in_use(usage), "%");
}

void emit_directory() {
  emit_begin_object("global_directory", "global directory");
  emit_number("block", "block", global_directory_block);
  emit_number("type_in_block_0", "type in block 0's table", look.facts.directory_entry);
  if (look.facts.directory_own_type)
    emit_number("own_type", "own type", *look.facts.directory_own_type);
  else
    emit_null("own_type", "own type", "not in the file");
  emit_end_object();
}

void emit_rollback() {
  switch (look.rollback) {
    case rollback_state::none:
      emit_null("rollback", "rollback record", "none");
      return;
    case rollback_state::unfinished:
    case rollback_state::in_progress:
      emit_begin_object("rollback", "rollback record");
      emit_word("state", "state",
                look.rollback == rollback_state::in_progress ? "expansion in progress" : "unfinished expansion");
      emit_number("starting_length", "starting length", look.record.starting_length, "bytes");
      emit_number("starting_map_count", "starting map count", look.record.starting_map_count);
      emit_end_object();
      return;
    case rollback_state::torn:
      emit_begin_object("rollback", "rollback record");
      emit_word("state", "state", "torn (bad checksum): nothing was written; the next dbmake run removes it");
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
  look = {};
  // Reading every block first leaves the map blocks in the cache for
  // read_facts, rather than fetching them one by one from the disk first.
  if (verify_free && !verify_free_blocks(file, length)) return unreadable_at(path, look.failed_at, look.read_refused);
  if (!read_facts(file, length, head)) return unreadable_at(path, look.failed_at, look.read_refused);
  const std::vector<layout_problem> layout = check_database(look.facts);
  look.problems.insert(look.problems.begin(), layout.begin(), layout.end());
  read_rollback(path);
  // A run that began after the file was opened holds the lock as long as
  // its record is there, so it is asked again once the record is read.
  look.in_use = in_use || held_by_another_run(file);
  judge_rollback();

  emit_begin_file(path, "database", "database");
  emit_in_use(look.in_use);
  emit_number("length", "length", length, "bytes");
  emit_number("blocks", "blocks", length / block_bytes);
  emit_number("map_count", "map count", look.facts.map_count);
  emit_groups();
  emit_directory();
  emit_rollback();
  emit_flag("free_blocks_verified", "free blocks verified", verify_free, "yes", "no");
  emit_problems(look.problems, look.in_use);
  emit_end_file();
  return outcome_of(!look.problems.empty(), look.in_use);
}

}  // namespace talvoinfo
