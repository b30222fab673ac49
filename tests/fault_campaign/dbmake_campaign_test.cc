// DBMAKE with every file operation of a whole run failed in turn: refused,
// cut short, and the process killed there and started again.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dbmake/dbmake_run.h"
#include "dbmake/expected_database.h"
#include "dbmake/expected_transcript.h"
#include "dos/fake/fake_dos.h"
#include "tests/fault_campaign/campaign.h"
#include "tests/support/byte_compare.h"

namespace {

using bytes = std::vector<std::uint8_t>;
using campaign::fault;
using campaign::op;

using namespace dbmake_transcript;

const std::string database = "database.dat";

// same_bytes, without its copies when the files agree: they are a
// megabyte or two, compared hundreds of times.
::testing::AssertionResult same_file(const bytes& expected, const bytes& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  return same_bytes(expected, actual);
}

std::uint16_t word_at(const bytes& file, std::size_t at) {
  return static_cast<std::uint16_t>(file[at] | (file[at + 1] << 8));
}
bool is_map_block(const bytes& file, std::size_t block) {
  const std::size_t at = block * expected::block;
  return file.size() >= at + expected::block && file[at] == 1 && file[at + 1020] == 1;
}
std::uint16_t map_count(const bytes& file) { return word_at(file, 1022); }

// The map block at `block` is whole: marked in byte 0 and byte 1020, its free
// count the number of zero entries of its type table.
::testing::AssertionResult sound_map_block(const bytes& file, std::size_t block) {
  if (!is_map_block(file, block)) return ::testing::AssertionFailure() << "block " << block << " is not a map block";
  const std::size_t at = block * expected::block;
  std::uint16_t zeros = 0;
  for (std::size_t i = 0; i < 512; ++i) zeros += file[at + i] == 0 ? 1 : 0;
  if (word_at(file, at + 1018) != zeros)
    return ::testing::AssertionFailure() << "block " << block << " counts " << word_at(file, at + 1018)
                                         << " free blocks, its table " << zeros;
  return ::testing::AssertionSuccess();
}

// After a success: the groups were laid down whole at the old end and block 0
// counts them.
::testing::AssertionResult sound_growth(const bytes& before, const bytes& after, std::size_t maps) {
  const std::size_t old_blocks = before.size() / expected::block;
  if (after.size() != before.size() + maps * expected::group)
    return ::testing::AssertionFailure() << "length " << after.size() << " from " << before.size();
  if (auto r = sound_map_block(after, 0); !r) return r;
  for (std::size_t g = old_blocks == 0 ? 1 : 0; g < maps; ++g)
    if (auto r = sound_map_block(after, old_blocks + g * 512); !r) return r;
  const std::uint16_t old_count = before.empty() ? 0 : map_count(before);
  if (map_count(after) != static_cast<std::uint16_t>(old_count + maps))
    return ::testing::AssertionFailure() << "block 0 counts " << map_count(after) << " maps";
  return ::testing::AssertionSuccess();
}

// Whatever moment the process died at: the old bytes are as they were but
// for block 0's count, and every group block 0 counts has its map block.
::testing::AssertionResult sound_after_kill(const std::optional<bytes>& before, const std::optional<bytes>& left) {
  if (!left) {
    if (before) return ::testing::AssertionFailure() << "the file is gone";
    return ::testing::AssertionSuccess();
  }
  const bytes& file = *left;
  if (before) {
    if (file.size() < before->size()) return ::testing::AssertionFailure() << "the file shrank";
    for (std::size_t i = 0; i < before->size(); ++i)
      if (file[i] != (*before)[i] && i != 1022 && i != 1023)
        return ::testing::AssertionFailure() << "old byte " << i << " changed";
  }
  if (!is_map_block(file, 0)) return ::testing::AssertionSuccess();
  for (std::size_t g = 0; g < map_count(file); ++g)
    if (auto r = sound_map_block(file, g * 512); !r) return r << " though block 0 counts " << map_count(file);
  return ::testing::AssertionSuccess();
}

struct scenario {
  const char* name;
  std::optional<bytes> before;  // none: no database.dat yet
  std::size_t maps;
  bool reserve;  // the file system reserves space; otherwise zeros are written
};

std::string input_of(const scenario& s) { return std::to_string(s.maps) + "\n"; }

// The transcript of a run that grows `before` (none or empty: a new file) by
// `maps`.
std::string success_transcript(const std::optional<bytes>& before) {
  if (!before || before->empty()) return new_start + writing_directory + created;
  return expansion_start(before->size() / expected::block) + expanded;
}

bytes grown(const std::optional<bytes>& before, std::size_t maps) {
  if (!before || before->empty()) return expected::new_database(maps);
  return expected::expanded(*before, maps);
}

void prepare(const scenario& s) {
  fake_dos::reset();
  if (s.before) fake_dos::add_file(database, *s.before);
  fake_dos::set_reserve_supported(s.reserve);
  fake_dos::set_input(input_of(s));
}

// The block that the seek before operation k reached.
std::int64_t block_of_last_seek(const std::vector<fake_dos::op_record>& trace, std::size_t k) {
  for (std::size_t j = k; j-- > 0;)
    if (trace[j].kind == op::seek) return trace[j].count / static_cast<std::int64_t>(expected::block);
  return -1;
}

// What the run says, after what it printed before the operation, when
// operation k of a clean run fails; nothing when the run gets round it.
std::optional<std::string> failure_message(const scenario& s, const std::vector<fake_dos::op_record>& trace,
                                           std::size_t k, fault what) {
  const fake_dos::op_record& at = trace[k];
  const bool block_transfer_follows =
      k + 1 < trace.size() && (trace[k + 1].kind == op::read || trace[k + 1].kind == op::write);
  switch (at.kind) {
    case op::open_or_create:
    case op::length:
      return open_error;
    case op::seek:
      return block_transfer_follows ? block_failure("Seek", at.count / 1024) : seek_eof_error;
    case op::read:
      return block_failure("Read", block_of_last_seek(trace, k));
    case op::write: {
      if (at.count == static_cast<std::int64_t>(expected::block))
        return block_failure("Write", block_of_last_seek(trace, k));
      // A write of the allocation pass: the first block that did not fit.
      std::int64_t written = what == fault::short_transfer ? at.count / 2 : 0;
      for (std::size_t j = 0; j < k; ++j)
        if (trace[j].kind == op::write) written += trace[j].count;
      const auto old_blocks = static_cast<std::int64_t>(s.before.value_or(bytes{}).size() / expected::block);
      return allocation_error(old_blocks + written / 1024);
    }
    case op::reserve:
      return std::nullopt;  // zeros are written instead
    case op::flush:
    case op::flush_directory:
    case op::close:
      return saving_error;
    default:
      ADD_FAILURE() << "a clean run made no such operation at " << k;
      return std::nullopt;
  }
}

struct run_result : campaign::rerun {
  std::optional<bytes> file;
};

run_result run_again(const std::string& input) {
  campaign::rerun ran = campaign::run_again(input, run_dbmake);
  EXPECT_FALSE(ran.exited) << "dbmake hands its exit status back";
  return run_result{std::move(ran), fake_dos::file(database)};
}

// The next run, from whatever a killed run left: it grows a database that
// block 0 vouches for, makes a new one where there was nothing, and refuses
// anything else untouched, writing nothing.
void check_next_run(const scenario& s, const std::optional<bytes>& left, const std::string& where) {
  const run_result r = run_again(input_of(s));
  const std::size_t blocks = left ? left->size() / expected::block : 0;
  if (left && !left->empty() && (left->size() % expected::block != 0 || !is_map_block(*left, 0))) {
    const std::string& why = left->size() % expected::block != 0 ? not_whole : not_database;
    EXPECT_EQ(exit_not_grown, r.code) << where;
    EXPECT_TRUE(same_bytes(title + exists(blocks) + why, r.output)) << where;
    EXPECT_TRUE(r.file && same_file(*left, *r.file)) << where;
    EXPECT_TRUE(campaign::wrote_nothing_since(r.first_operation)) << where;
    return;
  }
  EXPECT_EQ(exit_grown, r.code) << where;
  EXPECT_TRUE(same_bytes(success_transcript(left), r.output)) << where;
  ASSERT_TRUE(r.file) << where;
  EXPECT_TRUE(same_file(grown(left, s.maps), *r.file)) << where;
  EXPECT_TRUE(sound_growth(left.value_or(bytes{}), *r.file, s.maps)) << where;
}

// The process killed at operation `at`, after `earlier` (if any) met its
// fault; gives what the run printed before it died.
struct injected {
  std::size_t k = 0;
  fault what = fault::refuse;
};

std::string check_kill(const scenario& s, std::optional<injected> earlier, std::size_t at, const std::string& where) {
  prepare(s);
  if (earlier) fake_dos::inject(earlier->k, earlier->what);
  fake_dos::inject(at, fault::kill);
  EXPECT_THROW(run_dbmake(), fake_dos::killed) << where;
  const std::string printed = fake_dos::output();
  const std::optional<bytes> left = fake_dos::file(database);
  EXPECT_TRUE(sound_after_kill(s.before, left)) << where;
  check_next_run(s, left, where);
  return printed;
}

// Operation k of the clean run meets `what`; `printed` is what the run had
// printed before it. Gives the number of operations the run made.
std::size_t check_fault(const scenario& s, const std::vector<fake_dos::op_record>& trace, std::size_t k, fault what,
                        const std::string& printed) {
  const std::string where = std::string(s.name) + ": operation " + std::to_string(k) + " " +
                            campaign::fault_name(what);
  prepare(s);
  fake_dos::inject(k, what);
  const std::optional<std::string> message = failure_message(s, trace, k, what);
  const run_result r = run_again(input_of(s));
  EXPECT_EQ(0u, fake_dos::open_handles()) << where;
  const std::size_t made = fake_dos::operation_count();
  if (!message) {
    EXPECT_EQ(exit_grown, r.code) << where;
    EXPECT_TRUE(same_bytes(success_transcript(s.before), r.output)) << where;
    EXPECT_TRUE(r.file && same_file(grown(s.before, s.maps), *r.file)) << where;
    return made;
  }
  // Failed: told once, no success claimed, the file as the run found it.
  EXPECT_EQ(exit_not_grown, r.code) << where;
  EXPECT_TRUE(same_bytes(printed + *message, r.output)) << where;
  if (trace[k].kind == op::open_or_create && !s.before) {
    EXPECT_FALSE(r.file) << where;
  } else {
    EXPECT_TRUE(r.file && same_file(s.before.value_or(bytes{}), *r.file)) << where;
  }
  if (r.output.find(allocating) == std::string::npos) {
    EXPECT_TRUE(campaign::wrote_nothing_since(0)) << where;
  }
  return made;
}

// Gives the injection points exercised.
std::size_t run_campaign(const scenario& s) {
  prepare(s);
  const run_result clean = run_again(input_of(s));
  EXPECT_EQ(exit_grown, clean.code) << s.name;
  EXPECT_TRUE(same_bytes(success_transcript(s.before), clean.output)) << s.name;
  EXPECT_TRUE(clean.file && same_file(grown(s.before, s.maps), *clean.file)) << s.name;
  EXPECT_TRUE(clean.file && sound_growth(s.before.value_or(bytes{}), *clean.file, s.maps)) << s.name;
  if (clean.file) {
    EXPECT_EQ(clean.file->size() / expected::group, map_count(*clean.file)) << s.name;
  }
  const std::vector<fake_dos::op_record> trace = fake_dos::trace();

  std::size_t points = 0;
  for (std::size_t k = 0; k < trace.size(); ++k) {
    std::string printed;
    for (const fault what : campaign::faults_for(trace[k].kind)) {
      ++points;
      if (what != fault::kill) {
        // And the process killed at each operation the run went on to
        // make, its clean-up included (which does not depend on how the
        // zeros were laid down).
        const std::size_t made = check_fault(s, trace, k, what, printed);
        for (std::size_t j = k + 1; s.reserve && j < made; ++j, ++points)
          check_kill(s, injected{k, what}, j,
                     std::string(s.name) + ": operation " + std::to_string(k) + " " + campaign::fault_name(what) +
                         ", then killed at operation " + std::to_string(j));
        continue;
      }
      const std::string where = std::string(s.name) + ": killed at operation " + std::to_string(k);
      printed = check_kill(s, std::nullopt, k, where);
      EXPECT_TRUE(clean.output.starts_with(printed)) << where;
    }
  }
  return points;
}

}  // namespace

TEST(dbmake_campaign, every_operation_refused_cut_short_or_killed_in_turn) {
  bytes old = expected::new_database(1);
  for (std::size_t i = 2 * expected::block; i < old.size(); ++i) old[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const scenario scenarios[] = {
      {"new, 1 map", std::nullopt, 1, true},
      {"new, 2 maps", std::nullopt, 2, true},
      {"new, 2 maps, zeros written", std::nullopt, 2, false},
      {"expansion of 512 blocks by 2", old, 2, true},
      {"expansion of 512 blocks by 2, zeros written", old, 2, false},
  };
  std::size_t points = 0;
  for (const scenario& s : scenarios) points += run_campaign(s);
  if (!::testing::Test::HasFailure())
    std::cout << "dbmake: " << points << " injection points exercised, all invariants held\n";
}
