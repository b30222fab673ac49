// A whole DBMAKE run on a fuzzed database.dat and answer stream, with at
// most one file operation failed or killed.
//
// Input: flags, fault point, fault error, disk room, then the file part
// (by the flags: none, raw bytes, raw bytes padded to whole blocks, or a
// sound database of 1 or 2 groups with fuzzed bytes patched in), then the
// answers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbmake/dbmake_run.h"
#include "dos/fake/fake_dos.h"
#include "formats/database_check.h"
#include "formats/rollback_record.h"
#include "fuzz/fuzz_fault.h"
#include "fuzz/fuzz_input.h"
#include "tests/fault_campaign/campaign.h"
#include "tests/fixtures/dbmake_transcript.h"
#include "tests/fixtures/expected_database.h"

using namespace dbmake;

namespace {

using bytes = std::vector<std::uint8_t>;

constexpr std::string_view name = "database.dat";
const std::string record_name = ".database.dat.rollback";
constexpr std::size_t block = block_size;
constexpr std::size_t group_blocks = blocks_per_group;
constexpr std::size_t group = group_bytes;
constexpr std::int64_t room_step = 16 * 1024;
constexpr std::string_view cut_back_failed = "Unable to cut file back";

const_block_span block_of(const bytes& file, std::size_t n) { return const_block_span(file.data() + n * block, block); }

// Block 0 counts no group whose map block is missing.
bool counts_only_present_groups(const std::optional<bytes>& file) { return !file || counted_groups_present(*file); }

// A map block of a group this run laid down, with its type table and free count.
void check_new_map_block(const bytes& file, std::size_t n, bool first_of_new_file) {
  FUZZ_CHECK(file.size() >= (n + 1) * block);
  const const_block_span map = block_of(file, n);
  FUZZ_CHECK(map_block_sound(map));
  FUZZ_CHECK(free_count_of(map) == (first_of_new_file ? first_map_free_count : later_map_free_count));
  if (!first_of_new_file) FUZZ_CHECK(map_count_of(map) == 0);
}

// File operations of `kind` from trace entry `from` on.
std::size_t count_since(std::size_t from, fake_dos::op kind) {
  const auto& trace = fake_dos::trace();
  return static_cast<std::size_t>(std::count_if(trace.begin() + static_cast<long>(from), trace.end(),
                                                [kind](const fake_dos::op_record& r) { return r.kind == kind; }));
}

bool removal_refused_since(std::size_t from) {
  const auto& trace = fake_dos::trace();
  return std::any_of(trace.begin() + static_cast<long>(from), trace.end(), [](const fake_dos::op_record& r) {
    return r.kind == fake_dos::op::remove && r.result != dos_error::none && r.result != dos_error::file_not_found;
  });
}

void check_grown(const std::optional<bytes>& start, const bytes& file, bool fresh);

void check_run(const std::optional<bytes>& start, int code, const std::string& output, std::size_t trace_from) {
  const std::optional<bytes> after = fake_dos::file(name);
  const bool told_success =
      output.ends_with(fixtures::dbmake_transcript::created) || output.ends_with(fixtures::dbmake_transcript::expanded);
  // Before the passes, only the rollback record may have been written.
  if (!contains(output, fixtures::dbmake_transcript::allocating)) {
    FUZZ_CHECK(after == start);
    FUZZ_CHECK(count_since(trace_from, fake_dos::op::set_length) == 0);
    FUZZ_CHECK(count_since(trace_from, fake_dos::op::reserve) == 0);
  }
  // The record stays only where the run could not finish with it: its
  // removal was refused, or the file could not be cut back.
  FUZZ_CHECK(!fake_dos::file(record_name) ||
             (code == exit_not_grown && (removal_refused_since(trace_from) || contains(output, cut_back_failed))));
  const bytes old = start.value_or(bytes{});
  if (code != exit_grown) {
    FUZZ_CHECK(!told_success);
    FUZZ_CHECK(code == exit_not_grown);
    if (contains(output, cut_back_failed)) {
      FUZZ_CHECK(counts_only_present_groups(after));
    } else {
      FUZZ_CHECK(after.value_or(bytes{}) == old);
      FUZZ_CHECK(start.has_value() || !after.has_value() || after->empty());
    }
    return;
  }
  FUZZ_CHECK(told_success && after.has_value());
  FUZZ_CHECK(
      output.ends_with(old.empty() ? fixtures::dbmake_transcript::created : fixtures::dbmake_transcript::expanded));
  check_grown(start, *after, old.empty());
}

// `file` is `start` grown by whole groups, laid down as a run lays them.
void check_grown(const std::optional<bytes>& start, const bytes& file, bool fresh) {
  const bytes old = start.value_or(bytes{});
  FUZZ_CHECK(file.size() > old.size() && (file.size() - old.size()) % group == 0);
  const std::size_t added = (file.size() - old.size()) / group;
  const std::size_t first_new = old.size() / block;
  for (std::size_t g = 0; g < added; ++g) check_new_map_block(file, first_new + g * group_blocks, fresh && g == 0);
  if (fresh) {
    FUZZ_CHECK(map_count_of(block_of(file, 0)) == added);
    FUZZ_CHECK(check_database(database_facts_of(file)).empty());
    FUZZ_CHECK(std::count(file.begin() + block, file.begin() + 2 * block, 0) == static_cast<long>(block - 1));
  } else {
    FUZZ_CHECK(map_count_of(block_of(file, 0)) == ((map_count_of(block_of(old, 0)) + added) & 0xFFFF));
    FUZZ_CHECK(std::equal(old.begin(), old.begin() + map_count_offset, file.begin()));
    FUZZ_CHECK(std::equal(old.begin() + block, old.end(), file.begin() + block));
  }
  // Every other new block is free: all zero.
  for (std::size_t n = fresh ? 2 : first_new; n < file.size() / block; ++n) {
    if ((n - first_new) % group_blocks == 0) continue;
    const auto at = file.begin() + static_cast<long>(n * block);
    FUZZ_CHECK(std::all_of(at, at + block, [](std::uint8_t b) { return b == 0; }));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_input in{{data, size}};
  const std::uint8_t flags = in.byte();
  const fuzz_fault fault = read_fault(flags, in);
  const std::int64_t room = in.byte() * room_step;
  const unsigned file_kind = (flags >> 2) & 3;

  std::optional<bytes> start;
  if (file_kind == 1 || file_kind == 2) {
    const std::size_t length = in.word() % 8192;
    const auto part = in.bytes(length);
    start = bytes(part.begin(), part.end());
    if (file_kind == 2) start->resize((start->size() + block - 1) / block * block, 0);
  } else if (file_kind == 3) {
    start = fixtures::expected_database::new_database(1 + (flags >> 7));
    const std::size_t at = std::size_t{in.word()} * 16 % start->size();
    const auto patch = in.bytes(in.byte());
    for (std::size_t i = 0; i < patch.size() && at + i < start->size(); ++i) (*start)[at + i] = patch[i];
  }

  fake_dos::reset();
  fake_dos::set_reserve_supported((flags & 0x10) != 0);
  if (start) fake_dos::add_file(name, *start);
  fake_dos::set_disk_limit(static_cast<std::int64_t>(start.value_or(bytes{}).size()) + room);
  inject(fault);
  int code = exit_not_grown;
  try {
    code = campaign::run_again(std::string(in.text()), run_dbmake).code;
  } catch (const fake_dos::killed&) {
    // The process died there: the next run, asked for nothing, finds the
    // file as it was, or grown whole by the killed run.
    campaign::run_again("\n", run_dbmake);
    const std::optional<bytes> next = fake_dos::file(name);
    FUZZ_CHECK(!fake_dos::file(record_name));
    if (next != start) check_grown(start, *next, !next->empty() && start.value_or(bytes{}).empty());
    return 0;
  }
  check_run(start, code, fake_dos::output(), 0);
  // The next run clears a record left behind, and with it the file is as it
  // was before the run.
  if (fake_dos::file(record_name)) {
    campaign::run_again("\n", run_dbmake);
    FUZZ_CHECK(!fake_dos::file(record_name));
    FUZZ_CHECK(fake_dos::file(name) == start);
  }
  return 0;
}
