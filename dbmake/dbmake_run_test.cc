#include "dbmake/dbmake_run.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dos/fake/fake_dos.h"
#include "dos/file.h"
#include "dos/process.h"
#include "formats/rollback_match.h"
#include "tests/fixtures/dbmake_transcript.h"
#include "tests/fixtures/expected_database.h"
#include "tests/support/byte_compare.h"

using namespace dbmake;

namespace {

using bytes = std::vector<std::uint8_t>;
using fake_dos::fault;
using fake_dos::op;

using namespace fixtures::dbmake_transcript;
const std::string record_name = ".database.dat.rollback";

struct run_result {
  int exit_status = -1;
  std::string output;
  std::optional<bytes> file;
};

// A fresh fake with "database.dat" holding `initial` (none: no file) and
// the operator's `input`; faults may be injected before `finish_run`.
void prepare(const std::optional<bytes>& initial, const std::string& input) {
  fake_dos::reset();
  dos_start_up("dbmake");
  if (initial) fake_dos::add_file("database.dat", *initial);
  fake_dos::set_input(input);
}

run_result finish_run() {
  run_result r;
  r.exit_status = run_dbmake();
  r.output = fake_dos::output();
  r.file = fake_dos::file("database.dat");
  EXPECT_EQ(0u, fake_dos::open_handles());
  return r;
}

run_result run_once(const std::optional<bytes>& initial, const std::string& input) {
  prepare(initial, input);
  return finish_run();
}

// A file of `blocks` blocks that begins with a 1-map database, the rest
// filled with a pattern the run must leave alone.
bytes database_of_blocks(std::size_t blocks) {
  bytes file = fixtures::expected_database::new_database(1);
  file.resize(blocks * fixtures::expected_database::block, 0);
  for (std::size_t i = fixtures::expected_database::group; i < file.size(); ++i)
    file[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return file;
}

// The index of the `nth` operation of `kind` (with byte count or offset
// `count`, unless -1) in the trace of a run without faults.
std::size_t op_index(const std::optional<bytes>& initial, const std::string& input, op kind, std::int64_t count,
                     int nth = 0) {
  run_once(initial, input);
  const auto& trace = fake_dos::trace();
  for (std::size_t k = 0; k < trace.size(); ++k)
    if (trace[k].kind == kind && (count < 0 || trace[k].count == count) && nth-- == 0) return k;
  ADD_FAILURE() << "no such operation";
  return 0;
}

}  // namespace

TEST(dbmake_run, creates_new_databases) {
  for (const std::size_t maps : {1u, 2u}) {
    const run_result r = run_once(std::nullopt, std::to_string(maps) + "\r\n");
    EXPECT_EQ(exit_grown, r.exit_status);
    EXPECT_TRUE(same_bytes(new_start + writing_directory + created, r.output));
    ASSERT_TRUE(r.file);
    EXPECT_EQ(maps * 524288, r.file->size());
    EXPECT_TRUE(same_bytes(fixtures::expected_database::new_database(maps), *r.file));
    EXPECT_EQ(1u, fake_dos::count_of(op::flush_directory));  // the new name is on disk too
    EXPECT_EQ(op::close, fake_dos::trace().back().kind);
  }
}

TEST(dbmake_run, an_empty_file_becomes_a_new_database) {
  const run_result r = run_once(bytes{}, "1\n");
  EXPECT_EQ(exit_grown, r.exit_status);
  EXPECT_TRUE(same_bytes(new_start + writing_directory + created, r.output));
  EXPECT_TRUE(same_bytes(fixtures::expected_database::new_database(1), *r.file));
}

TEST(dbmake_run, expands_at_the_old_end_and_counts_the_new_maps_last) {
  struct expansion_case {
    std::size_t blocks;
    std::size_t maps;
  };
  for (const expansion_case c : {expansion_case{512, 2}, expansion_case{600, 1}, expansion_case{1, 1}}) {
    const bytes before = database_of_blocks(c.blocks);
    const run_result r = run_once(before, std::to_string(c.maps) + "\n");
    EXPECT_EQ(exit_grown, r.exit_status);
    EXPECT_TRUE(same_bytes(expansion_start(c.blocks) + expanded, r.output));
    ASSERT_TRUE(r.file);
    EXPECT_EQ(before.size() + c.maps * 524288, r.file->size());
    EXPECT_TRUE(same_bytes(fixtures::expected_database::expanded(before, c.maps), *r.file));
    EXPECT_EQ(1 + c.maps, static_cast<std::size_t>((*r.file)[1022]));
    // Block 0 is written last, after the new map blocks are flushed.
    const auto& trace = fake_dos::trace();
    std::size_t last_seek = 0;
    for (std::size_t k = 0; k < trace.size(); ++k)
      if (trace[k].kind == op::seek) last_seek = k;
    EXPECT_EQ(0, trace[last_seek].count);
    EXPECT_EQ(op::write, trace[last_seek + 1].kind);
    EXPECT_EQ(op::flush, trace[last_seek - 3].kind);
    // The rollback record came and went, each time on disk.
    EXPECT_EQ(2u, fake_dos::count_of(op::flush_directory));
    EXPECT_FALSE(fake_dos::file(record_name));
  }
}

// Counted in 16 bits, a count that has wrapped is no count of the groups
// there: such a file is not grown.
TEST(dbmake_run, a_map_count_that_wrapped_in_sixteen_bits_is_refused) {
  bytes before = database_of_blocks(512);
  before[1022] = 0xFF;
  before[1023] = 0xFF;
  const run_result r = run_once(before, "2\n");
  EXPECT_EQ(exit_not_grown, r.exit_status);
  EXPECT_TRUE(same_bytes(title + exists(512) + groups_mismatch, r.output));
  EXPECT_TRUE(same_bytes(before, *r.file));
}

TEST(dbmake_run, accepts_counts_written_with_blanks_zeros_or_a_long_but_fitting_line) {
  const std::string answers[] = {"   1", "001", std::string(62, ' ') + "1", std::string("1\0junk", 6)};
  for (const std::string& answer : answers) {
    const run_result r = run_once(std::nullopt, answer + "\n");
    EXPECT_EQ(exit_grown, r.exit_status) << escaped(answer);
    EXPECT_TRUE(same_bytes(fixtures::expected_database::new_database(1), *r.file));
  }
}

TEST(dbmake_run, an_empty_or_unusable_answer_ends_the_run_silently) {
  const std::string answers[] = {
      "",
      "\n",
      "\r\n",
      "0\n",
      "-2\n",
      "x\n",
      "3 \n",
      "+3\n",
      "3.0\n",
      "-\n",
      "   \n",
      "-4294967297\n",
      std::string(62, ' ') + "12\n",  // too long: never read as a prefix
      std::string(100, '0') + "1\n",
  };
  for (const std::string& answer : answers) {
    const run_result r = run_once(std::nullopt, answer);
    EXPECT_EQ(exit_not_grown, r.exit_status) << escaped(answer);
    EXPECT_TRUE(same_bytes(title + warning + allocate_prompt, r.output)) << escaped(answer);
    EXPECT_FALSE(r.file);  // nothing is left under the name
  }
  const bytes before = database_of_blocks(512);
  const run_result r = run_once(before, "0\n");
  EXPECT_EQ(exit_not_grown, r.exit_status);
  EXPECT_TRUE(same_bytes(title + exists(512) + warning + expand_prompt, r.output));
  EXPECT_TRUE(same_bytes(before, *r.file));
}

TEST(dbmake_run, refuses_counts_the_file_cannot_hold_naming_the_most_that_fit) {
  struct too_many_case {
    std::size_t blocks;  // 0: no file
    std::string answer;
    int most;
  };
  const too_many_case cases[] = {
      {0, "4097", 4096},       {0, "2147483647", 4096},  // would overflow the block total
      {0, "4294967297", 4096},                           // past 32 bits: too many, never 1
      {0, "65537", 4096},                                // would wrap the 16-bit map count to 1
      {600, "4095", 4094},                               // 2,096,552 blocks of room
      {512, "4096", 4095},
  };
  for (const too_many_case& c : cases) {
    const std::optional<bytes> before =
        c.blocks == 0 ? std::nullopt : std::optional<bytes>(database_of_blocks(c.blocks));
    const run_result r = run_once(before, c.answer + "\n");
    const std::string start =
        c.blocks == 0 ? title + warning + allocate_prompt : title + exists(c.blocks) + warning + expand_prompt;
    EXPECT_EQ(exit_not_grown, r.exit_status);
    EXPECT_TRUE(same_bytes(start + too_many_maps(c.most), r.output));
    EXPECT_EQ(before, r.file);
    EXPECT_EQ(0u, fake_dos::count_of(op::write));
    EXPECT_EQ(0u, fake_dos::count_of(op::reserve));
  }
}

TEST(dbmake_run, refuses_untouched_a_file_that_is_not_a_database) {
  bytes no_map_type = database_of_blocks(512);
  no_map_type[1020] = 0;
  bytes no_type_table_mark = database_of_blocks(512);
  no_type_table_mark[0] = 0;
  struct refusal_case {
    bytes file;
    int blocks;
    std::string message;
  };
  bytes one_byte_over = fixtures::expected_database::new_database(1);
  one_byte_over.push_back(0);
  const refusal_case cases[] = {
      {bytes(1, 1), 0, not_whole},
      {bytes(1023, 1), 0, not_whole},
      {one_byte_over, 512, not_whole},
      {bytes(512 * 1024, 0), 512, not_database},  // a creation stopped before its map blocks
      {no_map_type, 512, not_database},
      {no_type_table_mark, 512, not_database},
  };
  for (const refusal_case& c : cases) {
    for (const std::string answer : {"1\n", ""}) {
      const run_result r = run_once(c.file, answer);
      EXPECT_EQ(exit_not_grown, r.exit_status);
      EXPECT_TRUE(same_bytes(title + exists(c.blocks) + c.message, r.output));
      EXPECT_TRUE(same_bytes(c.file, *r.file));
      EXPECT_EQ(0u, fake_dos::count_of(op::write));
    }
  }
}

TEST(dbmake_run, a_read_only_file_cannot_be_opened) {
  prepare(std::nullopt, "1\n");
  fake_dos::add_file("database.dat", database_of_blocks(512), true);
  const run_result r = finish_run();
  EXPECT_EQ(exit_not_grown, r.exit_status);
  EXPECT_TRUE(same_bytes(title + open_error, r.output));
  EXPECT_TRUE(same_bytes(database_of_blocks(512), *r.file));
}

TEST(dbmake_run, works_without_reserving_space) {
  prepare(std::nullopt, "2\n");
  fake_dos::set_reserve_supported(false);
  const run_result r = finish_run();
  EXPECT_EQ(exit_grown, r.exit_status);
  EXPECT_TRUE(same_bytes(new_start + writing_directory + created, r.output));
  EXPECT_TRUE(same_bytes(fixtures::expected_database::new_database(2), *r.file));
  EXPECT_EQ(2u + 3u, fake_dos::count_of(op::write));  // two groups of zeros, three blocks
}

TEST(dbmake_run, a_full_disk_names_the_first_block_that_did_not_fit_and_cuts_back) {
  struct full_disk_case {
    std::size_t blocks;  // 0: no file
    std::string answer;
    std::int64_t disk_limit;
    int first_missing;
  };
  const full_disk_case cases[] = {
      {0, "2", 700 * 1024 + 100, 700},
      {512, "2", 1000 * 1024 + rollback_record_size, 1000},  // the record takes its place too
      {0, "100", 40000 * 1024 + 1023, 40000},                // printed whole, past 16 bits
  };
  for (const full_disk_case& c : cases) {
    for (const bool reserve : {true, false}) {
      const std::optional<bytes> before =
          c.blocks == 0 ? std::nullopt : std::optional<bytes>(database_of_blocks(c.blocks));
      prepare(before, c.answer + "\n");
      fake_dos::set_disk_limit(c.disk_limit);
      fake_dos::set_reserve_supported(reserve);
      const run_result r = finish_run();
      const std::string start =
          c.blocks == 0 ? title + warning + allocate_prompt : title + exists(c.blocks) + warning + expand_prompt;
      EXPECT_EQ(exit_not_grown, r.exit_status);
      EXPECT_TRUE(same_bytes(start + allocating + allocation_error(c.first_missing), r.output));
      EXPECT_EQ(before, r.file);
      EXPECT_FALSE(fake_dos::file(record_name));
    }
  }
}

// Each failure the operator can meet: the messages, and the file as it was.
TEST(dbmake_run, each_failure_shows_its_messages_and_leaves_the_file_as_it_was) {
  const bytes old = database_of_blocks(512);
  struct failure_case {
    const char* name;
    bool expansion;  // of `old` by 2 maps; otherwise a new file of 2 maps
    op kind;
    std::int64_t count;  // the offset or size of the operation, -1 for any
    int nth;
    fault what;
    std::string transcript;
  };
  const std::string exp = expansion_start(512);
  const failure_case cases[] = {
      {"open", false, op::open, -1, 0, fault::refuse, title + open_error},
      {"creation of the unnamed file", false, op::create_unnamed, -1, 0, fault::refuse, title + open_error},
      {"lock", true, op::lock, -1, 0, fault::refuse, title + open_error},
      {"length", false, op::length, -1, 0, fault::refuse, title + open_error},
      {"seek to the end", true, op::seek, 524288, 0, fault::refuse, title + exists(512) + seek_eof_error},
      {"seek to block 0 before asking", true, op::seek, 0, 0, fault::refuse,
       title + exists(512) + block_failure("Seek", 0)},
      {"read of block 0 before asking", true, op::read, -1, 0, fault::short_transfer,
       title + exists(512) + block_failure("Read", 0)},
      {"read of block 1 before asking", true, op::read, -1, 1, fault::refuse,
       title + exists(512) + block_failure("Read", 1)},
      {"write of block 0, new: last, once the rest is on disk", false, op::write, 1024, 2, fault::refuse,
       new_start + writing_directory + block_failure("Write", 0)},
      {"seek to a later map block, new", false, op::seek, 524288, 0, fault::refuse,
       new_start + block_failure("Seek", 512)},
      {"write of a later map block, new", false, op::write, 1024, 0, fault::short_transfer,
       new_start + block_failure("Write", 512)},
      {"write of the global directory", false, op::write, 1024, 1, fault::refuse,
       new_start + writing_directory + block_failure("Write", 1)},
      {"flush before block 0, new", false, op::flush, -1, 0, fault::refuse,
       new_start + writing_directory + saving_error},
      {"flush after block 0, new", false, op::flush, -1, 1, fault::refuse,
       new_start + writing_directory + saving_error},
      {"directory flush", false, op::flush_directory, -1, 0, fault::refuse,
       new_start + writing_directory + saving_error},
      {"close, new", false, op::close, -1, 0, fault::refuse, new_start + writing_directory + saving_error},
      {"naming, new", false, op::name_file, -1, 0, fault::refuse, new_start + writing_directory + saving_error},
      {"name taken meanwhile", false, op::name_file, -1, 0, fault::refuse, new_start + writing_directory + appeared},
      {"creation of the rollback record", true, op::create_new, -1, 0, fault::refuse,
       title + exists(512) + warning + expand_prompt + record_error},
      {"write of the rollback record", true, op::write, 64, 0, fault::short_transfer,
       title + exists(512) + warning + expand_prompt + record_error},
      {"directory flush of the rollback record", true, op::flush_directory, -1, 0, fault::refuse,
       title + exists(512) + warning + expand_prompt + record_error},
      {"removal of the rollback record", true, op::remove, -1, 0, fault::refuse, exp + saving_error},
      {"write of a new map block", true, op::write, 1024, 1, fault::refuse, exp + block_failure("Write", 1024)},
      {"flush before block 0 counts the maps", true, op::flush, -1, 1, fault::refuse, exp + saving_error},
      {"read of block 0 to count the maps", true, op::read, -1, 2, fault::refuse, exp + block_failure("Read", 0)},
      {"write of block 0 with the new count", true, op::write, 1024, 2, fault::short_transfer,
       exp + block_failure("Write", 0)},
      {"flush after block 0 counts the maps", true, op::flush, -1, 2, fault::refuse, exp + saving_error},
      {"close, expansion", true, op::close, -1, 1, fault::refuse, exp + saving_error},
  };
  for (const failure_case& c : cases) {
    const std::optional<bytes> before = c.expansion ? std::optional<bytes>(old) : std::nullopt;
    const std::string input = "2\n";
    const std::size_t at = op_index(before, input, c.kind, c.count, c.nth);
    prepare(before, input);
    fake_dos::inject(at, c.what,
                     c.transcript.ends_with(appeared) ? dos_error::file_exists : dos_error::general_failure);
    const run_result r = finish_run();
    EXPECT_EQ(exit_not_grown, r.exit_status) << c.name;
    EXPECT_TRUE(same_bytes(c.transcript, r.output)) << c.name;
    EXPECT_EQ(before, r.file) << c.name;
    EXPECT_FALSE(fake_dos::file(record_name)) << c.name;
    EXPECT_TRUE(fake_dos::errors().starts_with("dbmake: ")) << c.name;
  }
}

// The reason told is the failure's own: a read cut short names no host
// error, and a refusal met before it is no reason.
TEST(dbmake_run, a_reason_is_the_failures_own_never_an_earlier_calls) {
  const std::optional<bytes> before = database_of_blocks(512);
  const std::size_t at = op_index(before, "2\n", op::read, -1, 0);
  prepare(before, "2\n");
  // Refused before the run: a removal of a file that is not there (one
  // operation more before the read).
  ASSERT_EQ(dos_error::file_not_found, dos_remove("NOTHING.DAT"));
  fake_dos::inject(at + 1, fault::short_transfer);
  const run_result r = finish_run();
  EXPECT_EQ(exit_not_grown, r.exit_status);
  EXPECT_EQ("dbmake: database.dat: the file ends before the bytes asked for\n", fake_dos::errors());
}

TEST(dbmake_run, a_directory_it_may_not_write_in_is_named_as_the_reason) {
  const bytes old = database_of_blocks(512);
  const std::size_t at = op_index(old, "1\n", op::create_new, -1, 0);
  prepare(old, "1\n");
  fake_dos::inject(at, fault::refuse, dos_error::access_denied);
  const run_result r = finish_run();
  EXPECT_EQ(exit_not_grown, r.exit_status);
  EXPECT_TRUE(same_bytes(title + exists(512) + warning + expand_prompt + record_refused, r.output));
  EXPECT_EQ(
      "dbmake: .database.dat.rollback: an expansion needs write access to the directory, for this record: Access "
      "denied\n",
      fake_dos::errors());
  EXPECT_EQ(old, r.file);
  EXPECT_EQ(0u, fake_dos::count_of(op::write));
}

TEST(dbmake_run, a_failed_cut_back_is_reported) {
  const bytes old = database_of_blocks(512);
  struct cut_back_case {
    const char* name;
    bool expansion;
    op first_kind;
    std::int64_t first_count;
    int first_nth;
    op second_kind;  // the first operation of this kind after the first fault also fails
    std::string transcript;
  };
  const cut_back_case cases[] = {
      {"cut back after a failed map block", true, op::write, 1024, 0, op::set_length,
       expansion_start(512) + block_failure("Write", 512) + cut_back_error(512)},
      {"flush of the cut-back", true, op::write, 1024, 0, op::flush,
       expansion_start(512) + block_failure("Write", 512) + cut_back_error(512)},
      {"new name not taken back", false, op::flush_directory, -1, 0, op::remove,
       new_start + writing_directory + saving_error + cut_back_error(0)},
      {"reopen after a failed close", true, op::close, -1, 1, op::open,
       expansion_start(512) + saving_error + cut_back_error(512)},
      {"old count of block 0 not restored", true, op::flush, -1, 2, op::write,
       expansion_start(512) + saving_error + "\r\nWrite error, block 0" + cut_back_error(512)},
  };
  for (const cut_back_case& c : cases) {
    const std::optional<bytes> before = c.expansion ? std::optional<bytes>(old) : std::nullopt;
    const std::size_t first = op_index(before, "2\n", c.first_kind, c.first_count, c.first_nth);
    prepare(before, "2\n");
    fake_dos::inject(first, fault::refuse);
    finish_run();
    std::size_t second = 0;
    for (std::size_t k = first + 1; k < fake_dos::trace().size() && second == 0; ++k)
      if (fake_dos::trace()[k].kind == c.second_kind) second = k;
    ASSERT_NE(0u, second) << c.name;
    prepare(before, "2\n");
    fake_dos::inject(first, fault::refuse);
    fake_dos::inject(second, fault::refuse);
    const run_result r = finish_run();
    EXPECT_EQ(exit_not_grown, r.exit_status) << c.name;
    EXPECT_TRUE(same_bytes(c.transcript, r.output)) << c.name;
  }
}

// Every file operation of a run, refused or cut short in turn, and then each
// operation of the clean-up after it: the run either completes, or leaves
// the file as it was, or says it could not.
TEST(dbmake_run, no_single_or_double_fault_leaves_a_half_made_file_unreported) {
  struct scenario {
    std::optional<bytes> before;
    bytes after;
  };
  const bytes old = database_of_blocks(512);
  const scenario scenarios[] = {{std::nullopt, fixtures::expected_database::new_database(2)},
                                {old, fixtures::expected_database::expanded(old, 2)}};
  for (const scenario& s : scenarios) {
    run_once(s.before, "2\n");
    const std::size_t clean_ops = fake_dos::operation_count();
    const std::string& success = s.before ? expanded : created;
    const auto judge = [&](const run_result& r, const std::string& what) {
      const bool grown = r.exit_status == exit_grown;
      // Success is told once, last, and only when it is true.
      EXPECT_EQ(grown, r.output.find(success) != std::string::npos) << what;
      if (grown) {
        EXPECT_TRUE(r.output.ends_with(success)) << what;
        ASSERT_TRUE(r.file) << what;
        EXPECT_TRUE(same_bytes(s.after, *r.file)) << what;
      } else if (r.output.find("Unable to cut file back") == std::string::npos && r.file) {
        EXPECT_TRUE(same_bytes(s.before.value_or(bytes{}), *r.file)) << what;
      }
    };
    for (std::size_t k = 0; k < clean_ops; ++k) {
      for (const fault what : {fault::refuse, fault::short_transfer}) {
        prepare(s.before, "2\n");
        fake_dos::inject(k, what);
        const run_result r = finish_run();
        const std::string name = "fault " + std::to_string(static_cast<int>(what)) + " at " + std::to_string(k);
        judge(r, name);
        const std::size_t faulted_ops = fake_dos::operation_count();
        for (std::size_t j = k + 1; j < faulted_ops; ++j) {
          prepare(s.before, "2\n");
          fake_dos::inject(k, what);
          fake_dos::inject(j, fault::refuse);
          judge(finish_run(), name + " and at " + std::to_string(j));
        }
      }
    }
  }
}

TEST(dbmake_run, block_numbers_past_sixteen_bits_are_printed_whole) {
  const std::string input = "65\n";
  const std::size_t at = op_index(std::nullopt, input, op::seek, 32768LL * 1024);
  prepare(std::nullopt, input);
  fake_dos::inject(at + 1, fault::refuse);
  const run_result r = finish_run();
  EXPECT_TRUE(same_bytes(new_start + block_failure("Write", 32768), r.output));
  EXPECT_FALSE(r.file);
}

TEST(dbmake_run, each_run_starts_afresh) {
  // A refused run and then a good one in the same process.
  EXPECT_EQ(exit_not_grown, run_once(bytes(5, 1), "1\n").exit_status);
  const bytes old = database_of_blocks(512);
  const run_result r = run_once(old, "1\n");
  EXPECT_EQ(exit_grown, r.exit_status);
  EXPECT_TRUE(same_bytes(fixtures::expected_database::expanded(old, 1), *r.file));
}

TEST(dbmake_run, another_run_holding_the_file_is_told_and_nothing_is_written) {
  const bytes old = database_of_blocks(512);
  prepare(old, "1\n");
  fake_dos::hold_lock("database.dat");
  const run_result r = finish_run();
  EXPECT_EQ(exit_not_grown, r.exit_status);
  EXPECT_TRUE(same_bytes(title + in_use, r.output));
  EXPECT_EQ("dbmake: database.dat: in use by another run\n", fake_dos::errors());
  EXPECT_TRUE(same_bytes(old, *r.file));
  EXPECT_EQ(0u, fake_dos::count_of(op::length));  // not even the length is read outside the lock
}

TEST(dbmake_run, a_device_is_refused_before_anything_is_written) {
  prepare(std::nullopt, "1\n");
  fake_dos::add_device("database.dat");
  const run_result r = finish_run();
  EXPECT_EQ(exit_not_grown, r.exit_status);
  EXPECT_TRUE(same_bytes(title + not_regular, r.output));
  EXPECT_EQ(0u, fake_dos::count_of(op::write));
}

// The record a run makes before it grows `before` by `maps`.
bytes record_for(const bytes& before, std::int32_t maps, bool file_made = false) {
  const block_image none{};
  const auto block = [&](std::size_t n) {
    return before.size() >= (n + 1) * fixtures::expected_database::block
               ? const_block_span(before.data() + n * fixtures::expected_database::block,
                                  fixtures::expected_database::block)
               : const_block_span(none);
  };
  rollback_record r = rollback_record_of(static_cast<std::int64_t>(before.size()), block(0), block(1), maps);
  r.file_made = file_made;
  const rollback_image image = encode_rollback_record(r);
  return bytes(image.begin(), image.end());
}

// A record of the older form, which names no file.
bytes old_form_record(std::int64_t length, std::uint16_t count) {
  bytes old(24, 0);
  std::copy(rollback_magic.begin(), rollback_magic.end(), old.begin());
  for (int i = 0; i < 8; ++i) old[8 + i] = static_cast<std::uint8_t>(length >> (8 * i));
  old[16] = static_cast<std::uint8_t>(count);
  const std::uint32_t sum = crc32_of(std::span(old).first(20));
  for (int i = 0; i < 4; ++i) old[20 + i] = static_cast<std::uint8_t>(sum >> (8 * i));
  return old;
}

// What a killed expansion leaves: its groups, maybe block 0's new count, and
// the record. The next run puts the file back first, then runs as usual;
// a file of one block too, whose block 1 the run writes.
TEST(dbmake_run, an_unfinished_expansion_is_undone_by_the_next_run) {
  for (const std::size_t blocks : {512u, 1u}) {
    const bytes old = database_of_blocks(blocks);
    const bytes record = record_for(old, 2);
    bytes torn = record;
    torn[rollback_record_size - 1] ^= 1;
    struct leftover_case {
      const char* name;
      bytes database;
      bytes record;
      std::string said;  // after the title
    };
    bytes counted = fixtures::expected_database::expanded(old, 2);  // whole, but the record not yet removed
    bytes uncounted = counted;
    uncounted[1022] = 1;
    bytes torn_map_block = counted;  // a power cut in the middle of the second new map block's write
    std::fill_n(torn_map_block.begin() + static_cast<std::ptrdiff_t>(old.size() + 524288 + 512), 512, 0);
    const auto half_a_group = static_cast<std::ptrdiff_t>(old.size() + 188 * 1024);
    const leftover_case cases[] = {
        {"counted groups", counted, record, undone(blocks)},
        {"uncounted groups", uncounted, record, undone(blocks)},
        {"half a group", bytes(counted.begin(), counted.begin() + half_a_group), record, undone(blocks)},
        {"a map block half written", torn_map_block, record, undone(blocks)},
        {"nothing yet", old, record, undone(blocks)},
        {"a torn record", old, torn, ""},
        {"an empty record", old, bytes{}, ""},
    };
    for (const leftover_case& c : cases) {
      SCOPED_TRACE(std::to_string(blocks) + " blocks, " + c.name);
      prepare(c.database, "1\n");
      fake_dos::add_file(record_name, c.record);
      const run_result r = finish_run();
      EXPECT_EQ(exit_grown, r.exit_status);
      EXPECT_TRUE(same_bytes(
          title + c.said + exists(blocks) + warning + expand_prompt + allocating + writing_maps + expanded, r.output));
      EXPECT_TRUE(same_bytes(fixtures::expected_database::expanded(old, 1), *r.file));
      EXPECT_FALSE(fake_dos::file(record_name));
    }
  }
}

// A record is undone only on the file it was made for, in a state its run
// could have left; any other is left in place and the run refuses.
TEST(dbmake_run, a_record_that_is_not_this_files_is_never_applied) {
  const bytes two = fixtures::expected_database::new_database(2);
  bytes used_six = fixtures::expected_database::new_database(6);
  used_six[1024 + 5] = 9;  // its global directory in use
  bytes other_one = fixtures::expected_database::new_database(1);
  other_one[2] = 3;  // a block of group 0 in use
  other_one[1018] = 0xFD;
  bytes contradicts = record_for(two, 1);
  contradicts[24] = 9;  // nine maps in two groups' room
  const std::uint32_t sum = crc32_of(std::span(contradicts).first(60));
  for (int i = 0; i < 4; ++i) contradicts[60 + i] = static_cast<std::uint8_t>(sum >> (8 * i));
  // A record that would fit, with bytes after it: no run wrote that.
  bytes longer = record_for(two, 1);
  longer.push_back(0);
  struct foreign_case {
    const char* name;
    bytes database;
    bytes record;
    std::string said;
  };
  const foreign_case cases[] = {
      {"another database swapped in", used_six, record_for(two, 4), record_foreign},
      {"a record copied beside another database", other_one,
       record_for(fixtures::expected_database::new_database(1), 1), record_foreign},
      {"an empty file's record beside a database", fixtures::expected_database::new_database(3), record_for(bytes{}, 1),
       record_foreign},
      {"a file shorter than its record says", two, record_for(fixtures::expected_database::new_database(3), 1),
       record_foreign},
      {"a record whose fields contradict each other", two, contradicts, record_damaged},
      {"a record longer than its form", two, longer, record_damaged},
      {"a record of the older form", two, old_form_record(1048576, 2), record_old},
  };
  for (const foreign_case& c : cases) {
    prepare(c.database, "1\n");
    fake_dos::add_file(record_name, c.record);
    const run_result r = finish_run();
    EXPECT_EQ(exit_not_grown, r.exit_status) << c.name;
    EXPECT_TRUE(same_bytes(title + c.said, r.output)) << c.name;
    EXPECT_TRUE(same_bytes(c.database, *r.file)) << c.name;
    EXPECT_EQ(c.record, fake_dos::file(record_name)) << c.name;
    EXPECT_TRUE(fake_dos::errors().starts_with("dbmake: .database.dat.rollback: ")) << c.name << fake_dos::errors();
    EXPECT_NE(std::string::npos, fake_dos::errors().find("database.dat")) << c.name;
  }
  // The same file byte for byte, but another one: told by its number where
  // numbers last; where they do not (FAT), the contents decide.
  bytes numbered = record_for(two, 4);
  numbered[10] = 1;  // the number lasts, and is not this file's (0)
  const std::uint32_t numbered_sum = crc32_of(std::span(numbered).first(60));
  for (int i = 0; i < 4; ++i) numbered[60 + i] = static_cast<std::uint8_t>(numbered_sum >> (8 * i));
  for (const bool numbers_last : {true, false}) {
    prepare(fixtures::expected_database::expanded(two, 4), "\n");
    fake_dos::set_file_numbers_last(numbers_last);
    fake_dos::add_file(record_name, numbered);
    const run_result r = finish_run();
    EXPECT_TRUE(same_bytes(
        title + (numbers_last ? record_foreign : undone(1024) + exists(1024) + warning + expand_prompt), r.output))
        << numbers_last;
  }
}

TEST(dbmake_run, a_record_that_does_not_fit_the_file_is_never_applied) {
  // No database beside it: the record belongs to no file and must not be
  // applied to the new one.
  const bytes old = database_of_blocks(512);
  prepare(std::nullopt, "1\n");
  fake_dos::add_file(record_name, record_for(old, 1));
  const run_result r = finish_run();
  EXPECT_EQ(exit_grown, r.exit_status);
  EXPECT_TRUE(same_bytes(fixtures::expected_database::new_database(1), *r.file));
  EXPECT_FALSE(fake_dos::file(record_name));
  // Unless a run holds it: that run is making the file in its place.
  prepare(std::nullopt, "1\n");
  fake_dos::add_file(record_name, record_for(bytes{}, 1, true));
  fake_dos::hold_lock(record_name);
  const run_result held = finish_run();
  EXPECT_EQ(exit_not_grown, held.exit_status);
  EXPECT_TRUE(same_bytes(title + in_use, held.output));
  EXPECT_TRUE(fake_dos::file(record_name));
}

TEST(dbmake_run, something_other_than_a_file_at_the_records_name_is_told_and_left) {
  for (const bool link : {true, false}) {
    for (const bool database_there : {true, false}) {
      prepare(database_there ? std::optional<bytes>(fixtures::expected_database::new_database(1)) : std::nullopt,
              "1\n");
      if (link) {
        fake_dos::add_file("ELSEWHERE/x.rollback", record_for(fixtures::expected_database::new_database(1), 1));
        fake_dos::add_link(record_name, "ELSEWHERE/x.rollback");
      } else {
        fake_dos::add_directory(record_name);
      }
      const run_result r = finish_run();
      EXPECT_EQ(exit_not_grown, r.exit_status);
      EXPECT_TRUE(same_bytes(title + record_not_a_file, r.output));
      EXPECT_EQ(std::string("dbmake: .database.dat.rollback: ") + (link ? "a symbolic link" : "a directory") +
                    ", not a rollback record: remove it unless it is someone else's, and run dbmake again\n",
                fake_dos::errors());
      EXPECT_EQ(database_there ? std::optional<bytes>(fixtures::expected_database::new_database(1)) : std::nullopt,
                r.file);
    }
  }
}

// A file whose map count is not its groups was left by a run cut short and
// never undone, or copied from one: growing it would lose count of groups.
TEST(dbmake_run, an_expansion_refuses_a_count_that_is_not_the_groups_there) {
  bytes three = fixtures::expected_database::new_database(3);
  three[1022] = 1;
  bytes missing = fixtures::expected_database::new_database(3);
  std::fill_n(missing.begin() + 1024 * 1024, 1024, 0);
  for (const auto& [file, reason] :
       {std::pair{three, "map count 1, groups found 3"}, std::pair{missing, "map count 3, groups found 2"}}) {
    const run_result r = run_once(file, "1\n");
    EXPECT_EQ(exit_not_grown, r.exit_status);
    EXPECT_TRUE(same_bytes(title + exists(1536) + groups_mismatch, r.output));
    EXPECT_EQ(std::string("dbmake: database.dat: ") + reason + "\n", fake_dos::errors());
    EXPECT_TRUE(same_bytes(file, *r.file));
  }
  // A file of whole blocks but not whole groups stays expandable however
  // often it is expanded.
  bytes grown = database_of_blocks(600);
  for (const std::size_t maps : {1u, 2u, 1u}) {
    const std::size_t blocks = grown.size() / 1024;
    const run_result r = run_once(grown, std::to_string(maps) + "\n");
    EXPECT_EQ(exit_grown, r.exit_status) << blocks;
    EXPECT_TRUE(same_bytes(fixtures::expected_database::expanded(grown, maps), *r.file)) << blocks;
    grown = *r.file;
  }
}

// Where no file can be made without a name (FAT), the new database is made
// under its name while a record marks it unfinished.
TEST(dbmake_run, without_unnamed_files_a_new_database_is_made_in_place) {
  prepare(std::nullopt, "2\n");
  fake_dos::set_unnamed_files_supported(false);
  const run_result r = finish_run();
  EXPECT_EQ(exit_grown, r.exit_status);
  EXPECT_TRUE(same_bytes(new_start + writing_directory + created, r.output));
  EXPECT_TRUE(same_bytes(fixtures::expected_database::new_database(2), *r.file));
  EXPECT_FALSE(fake_dos::file(record_name));
  // Killed with the record on disk: the next run removes what it made.
  const std::size_t at = *fake_dos::nth(op::write, 3);
  prepare(std::nullopt, "2\n");
  fake_dos::set_unnamed_files_supported(false);
  fake_dos::inject(at, fault::kill);
  EXPECT_THROW(run_dbmake(), fake_dos::killed);
  EXPECT_TRUE(fake_dos::file("database.dat"));
  const std::size_t printed = fake_dos::output().size();
  fake_dos::set_input("\n");
  EXPECT_EQ(exit_not_grown, run_dbmake());
  EXPECT_TRUE(same_bytes(title + undone_new + warning + allocate_prompt, fake_dos::output().substr(printed)));
  EXPECT_FALSE(fake_dos::file("database.dat"));
  EXPECT_FALSE(fake_dos::file(record_name));
}

TEST(dbmake_run, an_undo_that_fails_leaves_the_record_for_the_next_run) {
  const bytes old = database_of_blocks(512);
  const bytes record = record_for(old, 2);
  const bytes left = fixtures::expected_database::expanded(old, 2);
  const auto leave_killed_run = [&] {
    prepare(left, "1\n");
    fake_dos::add_file(record_name, record);
  };
  for (const op failing : {op::length, op::set_length, op::write, op::flush, op::remove}) {
    leave_killed_run();
    finish_run();
    const std::optional<std::size_t> at = fake_dos::nth(failing, 0);
    ASSERT_TRUE(at);
    leave_killed_run();
    fake_dos::inject(*at, fault::refuse);
    const run_result r = finish_run();
    EXPECT_EQ(exit_not_grown, r.exit_status);
    EXPECT_TRUE(r.output.ends_with(undo_error)) << escaped(r.output);
    EXPECT_TRUE(fake_dos::file(record_name));
    // The next run, without the fault, finishes the job.
    const run_result next = finish_run();
    EXPECT_EQ(exit_grown, next.exit_status);
    EXPECT_TRUE(same_bytes(fixtures::expected_database::expanded(old, 1), *next.file));
  }
}

// A break while the file is being changed: the file goes back as it was,
// then the break ends the process.
TEST(dbmake_run, a_break_during_the_passes_undoes_the_run_first) {
  const bytes old = database_of_blocks(512);
  for (const bool expansion : {false, true}) {
    const std::optional<bytes> before = expansion ? std::optional<bytes>(old) : std::nullopt;
    run_once(before, "2\n");
    const std::size_t ops = fake_dos::operation_count();
    const std::size_t first = *fake_dos::nth(expansion ? op::create_new : op::reserve, 0);
    for (std::size_t k = first; k < ops; ++k) {
      prepare(before, "2\n");
      fake_dos::inject(k, fault::interrupt);
      bool ended_by_break = false;
      try {
        run_dbmake();
      } catch (const fake_dos::ended_by_break&) {
        ended_by_break = true;
      }
      const std::optional<bytes> left = fake_dos::file("database.dat");
      const bool grown = left && *left == (expansion ? fixtures::expected_database::expanded(old, 2)
                                                     : fixtures::expected_database::new_database(2));
      // Only a break after the last point of return finds the file grown.
      EXPECT_TRUE(ended_by_break) << k;
      EXPECT_TRUE(grown || left == before) << k;
      // (An expansion lets its record go, removes it and flushes its
      // directory, then closes the file; a new file is named, its directory
      // flushed, and closed.)
      EXPECT_EQ(grown, k + (expansion ? 4 : 3) >= ops) << k;
      EXPECT_FALSE(fake_dos::file(record_name)) << k;
      // Told grown exactly when it is, before the break ends the process.
      EXPECT_EQ(grown, fake_dos::output().ends_with(expansion ? expanded : created)) << k;
    }
  }
}
