// DBMAKE with every file operation of a whole run failed in turn: refused,
// cut short, the process killed there, and the machine losing power there.
// Whatever the cut, the next run finds the database exactly as it was
// before the cut run or exactly as that run would have left it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dbmake/dbmake_run.h"
#include "dos/fake/fake_dos.h"
#include "dos/process.h"
#include "formats/rollback_record.h"
#include "tests/fault_campaign/campaign.h"
#include "tests/fixtures/dbmake_transcript.h"
#include "tests/fixtures/expected_database.h"
#include "tests/support/byte_compare.h"

using namespace dbmake;

namespace {

using bytes = std::vector<std::uint8_t>;
using campaign::fault;
using campaign::op;

using namespace fixtures::dbmake_transcript;

const std::string database = "database.dat";
const std::string record_name = ".database.dat.rollback";

// same_bytes, without its copies when the files agree: they are a
// megabyte or two, compared hundreds of times.
::testing::AssertionResult same_file(const std::optional<bytes>& expected, const std::optional<bytes>& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  if (!expected || !actual)
    return ::testing::AssertionFailure() << (expected ? "no file" : "a file where none should be");
  return same_bytes(*expected, *actual);
}

struct scenario {
  const char* name;
  std::optional<bytes> before;  // none: no database.dat yet
  std::size_t maps;
  bool reserve;              // the file system reserves space; otherwise zeros are written
  bool unnamed = true;       // files can be made without a name; otherwise (FAT) in place
  bool numbers_last = true;  // file numbers survive a remount; FAT's do not
};

std::string input_of(const scenario& s) { return std::to_string(s.maps) + "\n"; }

bool makes_new_database(const scenario& s) { return !s.before || s.before->empty(); }

std::string success_transcript(const scenario& s) {
  if (makes_new_database(s)) return new_start + writing_directory + created;
  const std::size_t blocks = s.before->size() / fixtures::expected_database::block;
  return expansion_start(blocks) + expanded;
}

bytes grown(const scenario& s) {
  if (makes_new_database(s)) return fixtures::expected_database::new_database(s.maps);
  return fixtures::expected_database::expanded(*s.before, s.maps);
}

void prepare(const scenario& s) {
  fake_dos::reset();
  dos_start_up("dbmake");
  if (s.before) fake_dos::add_file(database, *s.before);
  fake_dos::set_reserve_supported(s.reserve);
  fake_dos::set_unnamed_files_supported(s.unnamed);
  fake_dos::set_file_numbers_last(s.numbers_last);
  fake_dos::set_input(input_of(s));
}

// The block that the seek before operation k reached.
std::int64_t block_of_last_seek(const std::vector<fake_dos::op_record>& trace, std::size_t k) {
  for (std::size_t j = k; j-- > 0;)
    if (trace[j].kind == op::seek)
      return trace[j].count / static_cast<std::int64_t>(fixtures::expected_database::block);
  return -1;
}

// Operations before the first byte of the database is written: opening,
// the undo of an earlier run, and the rollback record.
std::size_t first_database_write(const std::vector<fake_dos::op_record>& trace) {
  for (std::size_t k = 0; k < trace.size(); ++k)
    if (trace[k].kind == op::reserve ||
        (trace[k].kind == op::write && trace[k].count != static_cast<std::int64_t>(rollback_record_size)))
      return k;
  return trace.size();
}

// What the run says, after what it printed before the operation, when
// operation k of a clean run fails; nothing when the run gets round it.
std::optional<std::string> failure_message(const scenario& s, const std::vector<fake_dos::op_record>& trace,
                                           std::size_t k, fault what) {
  const fake_dos::op_record& at = trace[k];
  const bool before_the_writes = k < first_database_write(trace);
  const bool block_transfer_follows =
      k + 1 < trace.size() && (trace[k + 1].kind == op::read || trace[k + 1].kind == op::write);
  const bool after_creation = k > 0 && trace[k - 1].kind == op::create_new;
  constexpr auto record_bytes = static_cast<std::int64_t>(rollback_record_size);
  switch (at.kind) {
    case op::lock:
      // The record's own lock, or (in place) the new database's.
      if (after_creation && trace[k - 1].count == 0 && k + 1 < trace.size() && trace[k + 1].kind == op::write &&
          trace[k + 1].count == static_cast<std::int64_t>(rollback_record_size))
        return record_error;
      return open_error;
    case op::open:
    case op::length:
    case op::create_unnamed:
      return open_error;
    case op::open_for_reading:
      return undo_error;
    case op::create_new:
      // The record, or (in place) the new database under its name.
      // (The record's write follows, after its lock when it is held.)
      for (std::size_t j = k + 1; j < std::min(k + 3, trace.size()); ++j)
        if (trace[j].kind == op::write) return trace[j].count == record_bytes ? record_error : open_error;
      return open_error;
    case op::remove:
      return before_the_writes ? open_error : saving_error;
    case op::seek:
      return block_transfer_follows ? block_failure("Seek", at.count / 1024) : seek_eof_error;
    case op::read:
      return block_failure("Read", block_of_last_seek(trace, k));
    case op::write: {
      if (at.count == static_cast<std::int64_t>(rollback_record_size)) return record_error;
      if (at.count == static_cast<std::int64_t>(fixtures::expected_database::block))
        return block_failure("Write", block_of_last_seek(trace, k));
      // A write of the allocation pass: the first block that did not fit.
      std::int64_t written = what == fault::short_transfer ? at.count / 2 : 0;
      for (std::size_t j = 0; j < k; ++j)
        if (trace[j].kind == op::write &&
            trace[j].count > static_cast<std::int64_t>(fixtures::expected_database::block))
          written += trace[j].count;
      const auto old_blocks =
          static_cast<std::int64_t>(s.before.value_or(bytes{}).size() / fixtures::expected_database::block);
      return allocation_error(old_blocks + written / 1024);
    }
    case op::reserve:
      return std::nullopt;  // zeros are written instead
    case op::close:
      // The record is let go just before it is removed; it is on disk already.
      if (k + 1 < trace.size() && trace[k + 1].kind == op::remove) return std::nullopt;
      return before_the_writes ? record_error : saving_error;
    case op::flush:
    case op::flush_directory:
      return before_the_writes ? record_error : saving_error;
    case op::name_file:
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

// The disks a cut at this moment can leave: a kill keeps every write the
// run made; a power cut keeps those flushed and any of the others. On each
// the next run (asked for nothing) must find the file before or after.
void check_cut(const scenario& s, const std::string& where, campaign::tally& counted) {
  counted.crash_states += campaign::for_every_crash_state([&] {
    const run_result next = run_again("\n");
    const std::optional<bytes> after = grown(s);
    EXPECT_TRUE(same_file(s.before, next.file) || same_file(after, next.file))
        << where << ": neither before nor after; " << same_file(s.before, next.file).message();
    EXPECT_FALSE(fake_dos::file(record_name)) << where;
    EXPECT_EQ(0u, fake_dos::open_handles()) << where;
  });
}

// The process cut at operation `at`, after `earlier` (if any) met its fault;
// gives what the run printed before it died.
struct injected {
  std::size_t k = 0;
  fault what = fault::refuse;
};

std::string check_kill(const scenario& s, std::optional<injected> earlier, std::size_t at, const std::string& where,
                       campaign::tally& counted) {
  prepare(s);
  if (earlier) fake_dos::inject(earlier->k, earlier->what);
  fake_dos::inject(at, fault::kill);
  EXPECT_THROW(run_dbmake(), fake_dos::killed) << where;
  const std::string printed = fake_dos::output();
  check_cut(s, where, counted);
  return printed;
}

// Operation k of the clean run meets `what`; `printed` is what the run had
// printed before it. Gives the number of operations the run made.
std::size_t check_fault(const scenario& s, const std::vector<fake_dos::op_record>& trace, std::size_t k, fault what,
                        const std::string& printed) {
  const std::string where = std::string(s.name) + ": operation " + std::to_string(k) + " " + campaign::fault_name(what);
  prepare(s);
  fake_dos::inject(k, what);
  const std::optional<std::string> message = failure_message(s, trace, k, what);
  const run_result r = run_again(input_of(s));
  EXPECT_EQ(0u, fake_dos::open_handles()) << where;
  EXPECT_FALSE(fake_dos::file(record_name)) << where;
  const std::size_t made = fake_dos::operation_count();
  if (!message) {
    EXPECT_EQ(exit_grown, r.code) << where;
    EXPECT_TRUE(same_bytes(success_transcript(s), r.output)) << where;
    EXPECT_TRUE(same_file(grown(s), r.file)) << where;
    return made;
  }
  // Failed: told once, no success claimed, the file as the run found it.
  EXPECT_EQ(exit_not_grown, r.code) << where;
  EXPECT_TRUE(same_bytes(printed + *message, r.output)) << where;
  EXPECT_TRUE(same_file(s.before, r.file)) << where;
  EXPECT_FALSE(fake_dos::errors().empty()) << where << ": no reason told";
  return made;
}

void run_campaign(const scenario& s, campaign::tally& counted) {
  prepare(s);
  const run_result clean = run_again(input_of(s));
  EXPECT_EQ(exit_grown, clean.code) << s.name;
  EXPECT_TRUE(same_bytes(success_transcript(s), clean.output)) << s.name;
  EXPECT_TRUE(same_file(grown(s), clean.file)) << s.name;
  const std::vector<fake_dos::op_record> trace = fake_dos::trace();

  counted.points += campaign::for_every_fault(
      trace,
      [&](std::size_t k) {
        const std::string where = std::string(s.name) + ": operation " + std::to_string(k) + " killed";
        const std::string printed = check_kill(s, std::nullopt, k, where, counted);
        EXPECT_TRUE(clean.output.starts_with(printed)) << where;
        return printed;
      },
      [&](std::size_t k, fault what, const std::string& printed) {
        const std::string where =
            std::string(s.name) + ": operation " + std::to_string(k) + " " + campaign::fault_name(what);
        // And the process cut at each operation the run went on to make, its
        // clean-up included (which does not depend on how the zeros were
        // laid down).
        const std::size_t made = check_fault(s, trace, k, what, printed);
        for (std::size_t j = k + 1; s.reserve && j < made; ++j, ++counted.points)
          check_kill(s, injected{k, what}, j, where + ", then cut at operation " + std::to_string(j), counted);
      });
}

}  // namespace

TEST(dbmake_campaign, every_operation_refused_cut_short_killed_or_cut_by_power_in_turn) {
  bytes old = fixtures::expected_database::new_database(1);
  for (std::size_t i = 2 * fixtures::expected_database::block; i < old.size(); ++i)
    old[i] = static_cast<std::uint8_t>(i * 7 + 3);
  // A database of one block: its expansion writes block 1 as the next
  // group's map block.
  const bytes one_block(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(fixtures::expected_database::block));
  const scenario scenarios[] = {
      {"new, 1 map", std::nullopt, 1, true},
      {"new, 2 maps", std::nullopt, 2, true},
      {"new, 2 maps, zeros written", std::nullopt, 2, false},
      {"an empty file, 2 maps", bytes{}, 2, true},
      {"expansion of 512 blocks by 2", old, 2, true},
      {"expansion of 512 blocks by 2, zeros written", old, 2, false},
      {"expansion of one block by 1", one_block, 1, true},
      {"new, 2 maps, in place", std::nullopt, 2, true, false},
      {"new, 2 maps, in place, zeros written", std::nullopt, 2, false, false},
      // Each crash state is run again as after a remount: new file numbers.
      {"expansion of 512 blocks by 2 on FAT", old, 2, false, false, false},
  };
  campaign::tally counted;
  for (const scenario& s : scenarios) run_campaign(s, counted);
  if (!::testing::Test::HasFailure())
    std::cout << "dbmake: " << counted.points << " injection points exercised, " << counted.crash_states
              << " crash states run again, each found before or after\n";
}
