// talvoinfo's run on byte images in the fake layer's files.
#include "talvoinfo/talvoinfo_run.h"
#include "talvoinfo/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dos/fake/fake_dos.h"
#include "dos/process.h"
#include "formats/rollback_record.h"
#include "tests/fixtures/expected_database.h"
#include "tests/fixtures/expected_library.h"
#include "tests/fixtures/test_executable.h"
#include "tests/support/byte_compare.h"

using namespace talvoinfo;

namespace {

using fixtures::executable::block_at;
using fixtures::executable::executable_length;
using fixtures::executable::put_block;
using fixtures::executable::put_text;
using fixtures::executable::stored_path_end;
using fixtures::executable::test_executable;

using bytes = std::vector<std::uint8_t>;

struct outcome {
  // No exit status of the program, so an outcome never filled in cannot pass for a sound one.
  int code = -1;
  std::string output;
  std::string errors;
};

// Runs one command line in this process, on the fake layer. It does not reset the fake: several
// runs can look at the same files, and the trace can be read afterwards.
outcome run(std::vector<std::string_view> arguments) {
  fake_dos::set_input("");
  dos_start_up("talvoinfo");
  outcome o;
  o.code = run_command_line(arguments);
  o.output = fake_dos::output();
  o.errors = fake_dos::errors();
  return o;
}

constexpr std::size_t block_size = fixtures::expected_database::block;

bytes new_database(std::size_t maps) { return fixtures::expected_database::new_database(maps); }

// The record of a run that grows a 1-map database by 2 maps.
rollback_image record_of_growing_one_map_by_two() {
  // The record describes the database before it grew: 524288 bytes is one group of 512 blocks of
  // 1024 bytes. The two checksums tie it to that database; a record without them is shown as
  // another file's in the tests below.
  const bytes one = new_database(1);
  rollback_record r{.starting_length = 524288, .starting_map_count = 1, .maps_added = 2};
  r.block_0_checksum = crc32_of(std::span(one).first(1024));
  r.block_1_checksum = crc32_of(std::span(one).subspan(1024, 1024));
  return encode_rollback_record(r);
}

void zero_block(bytes& file, std::size_t n) {
  std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(n * block_size), block_size, 0);
}

// test_executable is known by its version tag alone. With the letters MZ it is known by its
// signature too, so a wrong tag then shows as a problem instead of making the file unrecognised.
bytes signed_executable(std::size_t length = executable_length) {
  bytes file = test_executable(length);
  file[0] = 'M';
  file[1] = 'Z';
  return file;
}

struct damaged {
  // Only names the row in failure messages.
  const char* damage;
  bytes file;
  std::string line;  // the problem's line, whole
};

class talvoinfo_run : public ::testing::Test {
 protected:
  // Files, locks and faults of one test must not reach the next. A test that loops over rows has
  // to reset between them itself.
  void SetUp() override { fake_dos::reset(); }
};

}  // namespace

TEST_F(talvoinfo_run, a_sound_database_shown_for_a_person) {
  fake_dos::add_file("database.dat", new_database(2));
  const outcome o = run({"database.dat"});
  EXPECT_EQ(exit_sound, o.code);
  // Two groups of 512 blocks are 1024 blocks, or 1048576 bytes. The first group has its map block
  // and the global directory in use, which leaves 510 free; the second has only its map block,
  // which leaves 511. Three of 1024 blocks are 0.29 percent, shown as 0.3.
  EXPECT_TRUE(
      same_bytes("database.dat: database\n"
                 "  length: 1048576 bytes\n"
                 "  blocks: 1024\n"
                 "  map count: 2\n"
                 "  groups: 2\n"
                 "    map block 0: free count 510\n"
                 "    map block 512: free count 511\n"
                 "  blocks in use: 3\n"
                 "  blocks free: 1021\n"
                 "  in use: 0.3%\n"
                 "  global directory:\n"
                 "    block: 1\n"
                 "    type in block 0's table: 2\n"
                 "    own type: 2\n"
                 "  rollback record: none\n"
                 "  free blocks verified: no\n"
                 "  problems: none\n"
                 "  sound: yes\n"
                 "\n",
                 o.output));
  EXPECT_EQ("", o.errors);
}

TEST_F(talvoinfo_run, a_sound_library_and_executable) {
  fake_dos::add_file("ROUTINES.DAT", fixtures::expected_library::library());
  fake_dos::add_file("TALVO.EXE", test_executable());
  const outcome o = run({"ROUTINES.DAT", "TALVO.EXE"});
  EXPECT_EQ(exit_sound, o.code) << o.output;
  // The lines carry their line feeds, so that a longer value cannot match: 9 digits would
  // otherwise be found in 90. The clear screen string is shown twice from the same two bytes, 27
  // and 91 being 1B and 5B.
  for (const char* line :
       {"ROUTINES.DAT: routine library\n", "    version: 1.1\n", "    in use of the file's blocks: 3\n",
        "TALVO.EXE: interpreter executable\n", "  version tag: 5.4\n", "  cfgtalvo accepts it: yes\n",
        "    partition size: 32768 bytes\n", "    I/O drive: C\n", "    routine-file pathname: C:\\TALVO\\RTN.DAT\n",
        "    error message drive: D\n", "    error message file: TALVOERR.MSG\n",
        "    clear screen string (decimal): 27 91\n", "    clear screen string (hexadecimal): 1B 5B\n",
        "    auto-execute command: DO ^A\n", "    Control-C breaking: enabled\n",
        "    Control-G talk-through: disabled\n", "    significant digits: 9\n"})
    EXPECT_NE(std::string::npos, o.output.find(line)) << line << o.output;
}

TEST_F(talvoinfo_run, control_characters_are_shown_in_caret_notation) {
  bytes file = test_executable();
  // The second byte is the command's length and the text follows at 105. Four characters are
  // shown; the fifth byte, at 105 + 4 = 109, is the carriage return that ends the command and
  // stays out of the output.
  put_block(file, 103, {1, 4});
  put_text(file, 105, std::string_view("A\rB\x7F\r", 5));
  fake_dos::add_file("TALVO.EXE", file);
  const outcome o = run({"TALVO.EXE"});
  // The caret letter is the code with bit 64 flipped: carriage return, 13, gives 77, an M, and 127
  // gives 63, a question mark.
  EXPECT_NE(std::string::npos, o.output.find("    auto-execute command: A^MB^?\n")) << o.output;
}

// "-" names a file like any other: talvoinfo never reads standard input.
TEST_F(talvoinfo_run, a_file_named_dash_is_a_file) {
  fake_dos::add_file("-", fixtures::expected_library::library());
  const outcome o = run({"-"});
  EXPECT_EQ(exit_sound, o.code) << o.errors;
  EXPECT_TRUE(o.output.starts_with("-: routine library\n")) << o.output;
}

// The drive codes at both ends of the letters, and the "*" code.
TEST_F(talvoinfo_run, drives_a_p_and_star_are_named) {
  // Codes from 0 count up from A, so 15 is P. Both drive fields take the same codes, and each is
  // looked for under its own label.
  for (const auto& [code, shown] : {std::pair{0, "A"}, std::pair{15, "P"}, std::pair{254, "*"}}) {
    SCOPED_TRACE(shown);
    fake_dos::reset();
    bytes file = test_executable();
    put_block(file, 5, {static_cast<std::uint8_t>(code)});   // I/O drive
    put_block(file, 30, {static_cast<std::uint8_t>(code)});  // error message drive
    fake_dos::add_file("TALVO.EXE", file);
    const outcome o = run({"TALVO.EXE"});
    EXPECT_NE(std::string::npos, o.output.find(std::string("    I/O drive: ") + shown + "\n")) << o.output;
    EXPECT_NE(std::string::npos, o.output.find(std::string("    error message drive: ") + shown + "\n")) << o.output;
  }
}

TEST_F(talvoinfo_run, each_damage_gives_its_line_and_status_1) {
  std::vector<damaged> table;
  {
    bytes f = new_database(2);
    // The count goes from 2 to 3 while the file still has two map blocks.
    f[1022] += 1;
    table.push_back({"a count one too high", f, "  problem: block 0: map count 3, groups found 2\n"});
  }
  {
    bytes f = new_database(3);
    // Block 1024 heads the third group. Zeroed, it is no map block any more, so two groups are
    // found where block 0 counts three.
    zero_block(f, 1024);
    table.push_back({"a missing map block", f,
                     "  problem: block 1024: no map block where the next group would start, though block 0 counts "
                     "more groups (3) than are found (2)\n"});
  }
  {
    bytes f = new_database(2);
    // The second group's free count is 511, or 0x01FF, with its low byte at 1018. Making that 0xFE
    // gives 510, while the type table still has 511 free entries.
    f[512 * block_size + 1018] = 0xFE;
    table.push_back({"a wrong free count", f,
                     "  problem: block 512: free count 510, but 511 entries of its type table are free\n"});
  }
  {
    bytes f = new_database(1);
    // 524288 + 300 = 524588. The problem is placed at 524288, where the last whole block ends.
    f.resize(f.size() + 300, 0);
    table.push_back({"a torn tail", f,
                     "  problem: byte 524288: length 524588 is not a whole number of blocks: 300 bytes after the "
                     "last whole block\n"});
  }
  {
    bytes f = new_database(2);
    // The first row the other way round: the count is too low. It shows that the search for groups
    // does not stop at the number block 0 gives.
    f[1022] = 1;
    table.push_back({"a group block 0 does not count", f, "  problem: block 0: map count 1, groups found 2\n"});
  }
  {
    // Signed, so that the file is still taken for an executable with its tag changed. The tag is
    // at 15 in the block: 26892 + 15 = 26907.
    bytes f = signed_executable();
    put_text(f, 15, "5.3");
    table.push_back({"a version tag changed", f, "  problem: byte 26907: version tag is \"5.3\", not \"5.4\"\n"});
  }
  {
    // The block takes bytes 26892 to 26892 + 511 = 27403. A file of 27403 bytes ends at byte
    // 27402, so just the last byte of the block is lacking.
    bytes f = test_executable(block_at + 511);
    table.push_back({"an executable cut inside its block", f,
                     "  problem: byte 27403: the file ends at byte 27403, before the end of the configuration block "
                     "(bytes 26892 to 27403)\n"});
  }
  {
    bytes f = fixtures::expected_library::library();
    // The header starts the file, so the offset in it is also the byte the message names.
    f[12] = 3;
    table.push_back({"a header byte changed", f, "  problem: byte 12: header byte is 3, not 2\n"});
  }
  {
    bytes f = fixtures::expected_library::library();
    // Two blocks of 1024 bytes are left, numbers 0 and 1, and the bitmap among them still marks
    // block 2.
    f.resize(2048);
    table.push_back({"a library shorter than its bitmap says", f,
                     "  problem: block 2: marked in use in the bitmap, but the file holds 2 blocks\n"});
  }
  for (const damaged& d : table) {
    fake_dos::reset();
    fake_dos::add_file("FILE", d.file);
    const outcome o = run({"FILE"});
    EXPECT_EQ(exit_problems, o.code) << d.damage;
    EXPECT_NE(std::string::npos, o.output.find(d.line)) << d.damage << "\n" << o.output;
    EXPECT_NE(std::string::npos, o.output.find("  sound: no\n")) << d.damage;
    // Damage is a finding and goes to the output; standard error stays empty.
    EXPECT_EQ("", o.errors) << d.damage;
  }
}

TEST_F(talvoinfo_run, a_file_of_another_kind_is_refused_with_status_2) {
  struct row {
    const char* name;
    bytes file;
    std::string error;
  };
  bytes unsigned_other_version = test_executable();
  // With another version in the tag and no signature, nothing is left to know the executable by.
  put_text(unsigned_other_version, 15, "6.0");
  // The rows fall through at different points. Six bytes are too few for a block; four zero blocks
  // are enough for one but hold no map block; the last file is long enough for its configuration
  // block to be read and is refused for what that holds.
  const row rows[] = {
      {"text", as_bytes("hello\n"), "talvoinfo: FILE: not a database, interpreter executable or routine library\n"},
      {"empty", {}, "talvoinfo: FILE: empty file: not a database, interpreter executable or routine library\n"},
      {"block 0 not a map block", bytes(block_size * 4, 0),
       "talvoinfo: FILE: not a database, interpreter executable or routine library\n"},
      {"no signature, another version", unsigned_other_version,
       "talvoinfo: FILE: not a database, interpreter executable or routine library\n"},
  };
  for (const row& r : rows) {
    fake_dos::reset();
    fake_dos::add_file("FILE", r.file);
    const outcome o = run({"FILE"});
    EXPECT_EQ(exit_trouble, o.code) << r.name;
    // In the text form a refused file has only its error, not even a heading. In JSON it would
    // still get an object.
    EXPECT_EQ("", o.output) << r.name;
    EXPECT_EQ(r.error, o.errors) << r.name;
  }
}

TEST_F(talvoinfo_run, the_worst_file_decides_the_status) {
  bytes bad = fixtures::expected_library::library();
  // The file is still recognised as a library after this, so it ends in a problem, status 1, and
  // not in a refusal, status 2.
  bad[10] = 0;
  fake_dos::add_file("GOOD", fixtures::expected_library::library());
  fake_dos::add_file("BAD", bad);
  EXPECT_EQ(exit_sound, run({"GOOD"}).code);
  // The damaged file stands in the middle, so a status taken from the first or the last file would
  // be 0.
  EXPECT_EQ(exit_problems, run({"GOOD", "BAD", "GOOD"}).code);
  const outcome o = run({"BAD", "MISSING", "GOOD"});
  EXPECT_EQ(exit_trouble, o.code);
  EXPECT_NE(std::string::npos, o.output.find("GOOD: routine library\n"));  // every file is looked at
  EXPECT_NE(std::string::npos, o.errors.find("talvoinfo: MISSING: "));
}

TEST_F(talvoinfo_run, nothing_is_ever_opened_for_writing) {
  fake_dos::add_file("database.dat", new_database(1), true);
  fake_dos::add_file("TALVO.EXE", test_executable(), true);
  fake_dos::add_file("ROUTINES.DAT", fixtures::expected_library::library(), true);
  EXPECT_EQ(exit_sound, run({"--verify-free", "database.dat", "TALVO.EXE", "ROUTINES.DAT"}).code);
  // Reads and closes are left out of the list; any call here that opens for writing, creates or
  // writes would show in the trace under one of these kinds.
  for (const auto& r : fake_dos::trace()) {
    EXPECT_NE(fake_dos::op::open, r.kind);
    EXPECT_NE(fake_dos::op::write, r.kind);
    EXPECT_NE(fake_dos::op::create_new, r.kind);
    EXPECT_NE(fake_dos::op::create_unnamed, r.kind);
  }
  // A handle left open by any of the three looks would be counted here.
  EXPECT_EQ(0u, fake_dos::open_handles());
}

// Adds up the positioned reads in the trace only. Plain reads are not in the sum, so a test that
// relies on it for a total has to know that there were none.
std::int64_t bytes_read() {
  std::int64_t bytes = 0;
  for (const auto& r : fake_dos::trace())
    if (r.kind == fake_dos::op::read_at) bytes += r.count;
  return bytes;
}

TEST_F(talvoinfo_run, only_map_blocks_and_block_1_are_read_without_verify_free) {
  // Eight groups are 4096 blocks, of which only ten are to be read.
  fake_dos::add_file("database.dat", new_database(8));
  EXPECT_EQ(exit_sound, run({"database.dat"}).code);
  // The first look (three blocks, block 0 and 1 among them), then the seven
  // later map blocks, each in one positioned read.
  EXPECT_EQ(std::int64_t{3 + 7} * 1024, bytes_read());
  EXPECT_EQ(1u + 7u, fake_dos::count_of(fake_dos::op::read_at));
  EXPECT_EQ(0u, fake_dos::count_of(fake_dos::op::read) + fake_dos::count_of(fake_dos::op::seek));
}

TEST_F(talvoinfo_run, verify_free_reads_no_hole) {
  fake_dos::add_file("database.dat", new_database(8));
  EXPECT_EQ(exit_sound, run({"--verify-free", "database.dat"}).code);
  // Besides the map blocks as above, the 4 KiB that holds each map block.
  EXPECT_EQ(std::int64_t{3 + 7} * 1024 + 8 * 4096, bytes_read());
}

TEST_F(talvoinfo_run, verify_free_gives_one_verdict_whatever_holes_the_file_system_tells) {
  bytes f = new_database(8);
  f[513 * block_size + 1] = 1;               // beside a map block, in its stretch of data
  f[1500 * block_size + 17] = 0x55;          // alone among holes
  f[(8 * 512 - 1) * block_size + 1023] = 2;  // the last block
  // Block 2048 heads the fifth group, which takes blocks 2048 to 2559.
  zero_block(f, 2048);                       // a map block that reads as a hole:
  f[2100 * block_size] = 7;                  // its group's blocks are not checked
  for (std::size_t n = 2561; n < 4000; n += 2) f[n * block_size + n % block_size] = 3;  // over a thousand stretches
  fake_dos::add_file("database.dat", f);
  fake_dos::set_hole_unit(0);
  // The reference: the runs below must give the same bytes, whatever unit the holes are told in.
  const outcome whole = run({"--verify-free", "database.dat"});
  EXPECT_EQ(exit_problems, whole.code);
  for (const char* line : {"  problem: block 513: its type table calls it free, but it is not zero\n",
                           "  problem: block 1500: its type table calls it free, but it is not zero\n",
                           "  problem: block 4095: its type table calls it free, but it is not zero\n",
                           "  problem: block 3999: its type table calls it free, but it is not zero\n"})
    EXPECT_NE(std::string::npos, whole.output.find(line)) << line;
  // With its map block gone, no type table calls block 2100 free, so there is nothing it could
  // contradict. The groups after it are still found, as the problems at 3999 and 4095 show.
  EXPECT_EQ(std::string::npos, whole.output.find("block 2100")) << whole.output;
  // Holes finer than a block, as large as one, and larger: with 512 a block can be half hole and
  // half data, with 65536 one stretch of data spans 64 blocks.
  for (const std::size_t unit : {512, 1024, 4096, 65536}) {
    fake_dos::reset();
    fake_dos::add_file("database.dat", f);
    fake_dos::set_hole_unit(unit);
    const outcome o = run({"--verify-free", "database.dat"});
    EXPECT_EQ(whole.code, o.code) << unit;
    EXPECT_TRUE(same_bytes(whole.output, o.output)) << unit;
    // The file is 4194304 bytes; reading it through would reach at least that.
    EXPECT_GT(std::int64_t{8} * 512 * 1024, bytes_read()) << unit;  // holes were skipped
  }
}

TEST_F(talvoinfo_run, verify_free_finds_a_free_block_that_is_not_zero) {
  bytes f = new_database(3);
  f[1500 * block_size + 17] = 0x55;
  fake_dos::add_file("database.dat", f);
  // Without the option no free block outside the first look is read, so the stray byte goes unseen
  // and the database counts as sound.
  EXPECT_EQ(exit_sound, run({"database.dat"}).code);
  const outcome o = run({"--verify-free", "database.dat"});
  EXPECT_EQ(exit_problems, o.code);
  EXPECT_NE(std::string::npos,
            o.output.find("  problem: block 1500: its type table calls it free, but it is not zero\n"))
      << o.output;
  EXPECT_NE(std::string::npos, o.output.find("  free blocks verified: yes\n"));
}

// An expansion starts its groups where the file ended, whatever it was.
TEST_F(talvoinfo_run, groups_after_blocks_that_no_group_heads_are_found) {
  bytes f = new_database(1);
  // Blocks 512 to 599 belong to no group. The second group then takes blocks 600 to 1111.
  f.resize(600 * block_size, 0);
  f.resize(f.size() + 512 * block_size, 0);
  const bytes later = new_database(2);
  // A later group's map block has 511 entries free, not 510, because the global directory is in
  // the first group only. The one at block 512 of a two-map database is copied to block 600.
  std::copy_n(later.begin() + 512 * block_size, block_size, f.begin() + 600 * block_size);
  // Block 0 has to count both groups, or the file would be damaged in a second way.
  f[1022] = 2;
  fake_dos::add_file("database.dat", f);
  const outcome o = run({"database.dat"});
  EXPECT_EQ(exit_sound, o.code) << o.output;
  EXPECT_NE(std::string::npos, o.output.find("  groups: 2\n    map block 0: free count 510\n"
                                             "    map block 600: free count 511\n"))
      << o.output;
}

TEST_F(talvoinfo_run, a_rollback_record_beside_the_database_is_shown) {
  fake_dos::add_directory("SUB");
  // In a directory of its own, so that the record is found only if it is looked for beside the
  // database. Three maps are the one the record starts from and the two it adds.
  fake_dos::add_file("SUB/database.dat", new_database(3));
  const rollback_image record = record_of_growing_one_map_by_two();
  fake_dos::add_file("SUB/.database.dat.rollback", bytes(record.begin(), record.end()));
  outcome o = run({"SUB/database.dat"});
  EXPECT_EQ(exit_problems, o.code);
  EXPECT_NE(std::string::npos, o.output.find("  rollback record:\n    state: unfinished expansion\n"
                                             "    starting length: 524288 bytes\n    starting map count: 1\n"
                                             "    maps added: 2\n"))
      << o.output;
  // The place given is the length the file had before the run, which is where the added groups
  // begin.
  EXPECT_NE(std::string::npos, o.output.find("  problem: byte 524288: an unfinished run's rollback record"));

  bytes torn(record.begin(), record.end());
  // One flipped bit is enough for the checksum not to match. The database has its one map still,
  // and a torn record beside it is shown without spoiling the verdict.
  torn[9] ^= 1;
  fake_dos::reset();
  fake_dos::add_file("database.dat", new_database(1));
  fake_dos::add_file(".database.dat.rollback", torn);
  o = run({"database.dat"});
  EXPECT_EQ(exit_sound, o.code);
  EXPECT_NE(std::string::npos, o.output.find("    state: torn (bad checksum)")) << o.output;

  // A whole record with a byte after it is none a run wrote, torn or not.
  bytes longer(record.begin(), record.end());
  // The bytes of the record itself are unchanged, so it is the length alone that makes this one
  // damaged.
  longer.push_back(0);
  fake_dos::reset();
  fake_dos::add_file("database.dat", new_database(3));
  fake_dos::add_file(".database.dat.rollback", longer);
  o = run({"database.dat"});
  EXPECT_EQ(exit_problems, o.code);
  EXPECT_NE(std::string::npos, o.output.find("    state: damaged, never applied\n")) << o.output;
  EXPECT_NE(std::string::npos, o.output.find(".database.dat.rollback, beside it, is longer than a record")) << o.output;

  // A record of another file: never applied, and in the way.
  const rollback_image foreign =
      encode_rollback_record(rollback_record{.starting_length = 524288, .starting_map_count = 1, .maps_added = 2});
  // The record's length and counts fit this database, but its block checksums were left unset and
  // do not match the file's blocks.
  fake_dos::reset();
  fake_dos::add_file("database.dat", new_database(3));
  fake_dos::add_file(".database.dat.rollback", bytes(foreign.begin(), foreign.end()));
  o = run({"database.dat"});
  EXPECT_EQ(exit_problems, o.code);
  EXPECT_NE(std::string::npos, o.output.find("    state: another file's, never applied\n")) << o.output;

  // An older dbmake's record tells no file: never applied, and in the way.
  bytes old(24, 0);
  std::copy(rollback_magic.begin(), rollback_magic.end(), old.begin());
  old[10] = 8;
  old[16] = 1;
  // The checksum of the first 20 bytes is put after them, low byte first: bits 0 to 7 go to byte
  // 20 and bits 24 to 31 to byte 23. With a matching sum the record is turned away for its form
  // and not taken for a torn one.
  const std::uint32_t sum = crc32_of(std::span(old).first(20));
  for (int i = 0; i < 4; ++i) old[20 + i] = static_cast<std::uint8_t>(sum >> (8 * i));
  fake_dos::reset();
  fake_dos::add_file("database.dat", new_database(1));
  fake_dos::add_file(".database.dat.rollback", old);
  o = run({"database.dat"});
  EXPECT_EQ(exit_problems, o.code);
  EXPECT_NE(std::string::npos, o.output.find("    state: older form, never applied\n")) << o.output;
  EXPECT_NE(std::string::npos, o.output.find("an older dbmake's record")) << o.output;
}

TEST_F(talvoinfo_run, json_keeps_one_object_per_file_on_one_line) {
  fake_dos::add_file("database.dat", new_database(1));
  const outcome o = run({"--json", "database.dat", "gone"});
  // Two of 512 blocks are 0.39 percent, given as 0.4. The missing file has an object too, with a
  // null kind and no settings, so the lines answer the operands one for one.
  EXPECT_TRUE(
      same_bytes("{\"file\":\"database.dat\",\"kind\":\"database\",\"in_use\":false,\"length\":524288,\"blocks\":512,"
                 "\"map_count\":1,"
                 "\"groups\":[{\"map_block\":0,\"free_count\":510,\"free_entries\":510}],\"blocks_in_use\":2,"
                 "\"blocks_free\":510,\"percent_in_use\":0.4,\"global_directory\":{\"block\":1,\"type_in_block_0\":2,"
                 "\"own_type\":2},\"rollback\":null,\"free_blocks_verified\":false,\"problems\":[],\"sound\":true}\n"
                 "{\"file\":\"gone\",\"kind\":null,\"error\":\"cannot be read\",\"sound\":false}\n",
                 o.output));
  EXPECT_EQ(exit_trouble, o.code);
}

TEST_F(talvoinfo_run, a_file_name_cannot_break_the_lines) {
  // (A name with a line feed in it is no MS-DOS name: the layer refuses it.)
  fake_dos::add_file(
      "A\x7F"
      "B",
      fixtures::expected_library::library());
  // The literal is in two pieces because B is a hex digit: in one piece, the escape would take it
  // in as well.
  const outcome o =
      run({"A\x7F"
           "B"});
  EXPECT_TRUE(o.output.starts_with("A^?B: routine library\n")) << o.output;
}

TEST_F(talvoinfo_run, json_strings_escape_every_byte_that_needs_it) {
  bytes file = test_executable();
  // Five characters put the closing carriage return at 105 + 5 = 110, where test_executable
  // already has one, so only the text needs writing.
  put_block(file, 103, {1, 5});
  put_text(file, 105, std::string_view("\"\\\x01\xE9\n", 5));
  fake_dos::add_file("TALVO.EXE", file);
  const outcome o = run({"--json", "TALVO.EXE"});
  // The quote, the backslash and the line feed have short escapes in JSON. Byte 1 has none and is
  // written as a code point, and so is 0xE9, which is above ASCII.
  EXPECT_NE(std::string::npos, o.output.find("\"auto_execute\":\"\\\"\\\\\\u0001\\u00e9\\n\"")) << o.output;
}

TEST_F(talvoinfo_run, options_help_and_version) {
  outcome o = run({"--help"});
  EXPECT_EQ(exit_sound, o.code);
  EXPECT_TRUE(o.output.starts_with("Usage: talvoinfo [OPTION]... FILE...\n"));
  fake_dos::reset();
  o = run({"-V"});
  EXPECT_EQ(exit_sound, o.code);
  EXPECT_EQ("talvoinfo (TALVO file utilities) " TALVO_VERSION "\n", o.output);
  fake_dos::reset();
  // The line is refused as a whole: the file named after the option is not looked at.
  o = run({"--frobnicate", "x"});
  EXPECT_EQ(exit_trouble, o.code);
  // The hint after the semicolon comes with each usage error below as well.
  EXPECT_EQ("talvoinfo: --frobnicate: unknown option; try 'talvoinfo --help'\n", o.errors);
  fake_dos::reset();
  // A known option with a value it does not take is told apart from an unknown one, and is named
  // without the value.
  o = run({"--json=yes", "x"});
  EXPECT_EQ(exit_trouble, o.code);
  EXPECT_EQ("talvoinfo: --json: takes no value; try 'talvoinfo --help'\n", o.errors);
  fake_dos::reset();
  o = run({"x", "--help"});  // met anywhere, it answers before any file is looked at
  EXPECT_EQ(exit_sound, o.code);
  EXPECT_EQ("", o.errors);
  fake_dos::reset();
  o = run({});
  EXPECT_EQ(exit_trouble, o.code);
  EXPECT_EQ("talvoinfo: usage: no file named; try 'talvoinfo --help'\n", o.errors);
  fake_dos::reset();
  // After two dashes a name that starts with a dash is a file and not an option.
  fake_dos::add_file("-odd", fixtures::expected_library::library());
  EXPECT_EQ(exit_sound, run({"--", "-odd"}).code);
}

// Values no editor writes: a warning each, in text and JSON, and the file
// still sound.
TEST_F(talvoinfo_run, a_value_no_editor_writes_is_a_warning_not_a_problem) {
  struct row {
    const char* what;
    std::size_t offset;  // within the block
    bytes stored;
    std::string line;  // the text form's line, whole
  };
  // The byte in each line is block_at plus the row's offset, for example 26892 + 363 = 27255. The
  // pathname's text starts after its length, at 364, which leaves 148 bytes of the block: 147
  // characters and one byte behind them.
  const row rows[] = {
      {"pathname length 200",
       363,
       {200},
       "  warning: byte 27255: routine-file pathname length 200: its text would end "
       "past the block (at most 147 characters)\n"},
      {"pathname maximum 200",
       362,
       {200},
       "  warning: byte 27254: routine-file pathname maximum 200: above 148, so a "
       "pathname typed with it could end past the block\n"},
      {"auto-execute length 255",
       104,
       {255},
       "  warning: byte 26996: auto-execute command length 255: longer than the "
       "254 characters it takes\n"},
      {"no carriage return",
       110,
       {0},
       "  warning: byte 27002: auto-execute command has no carriage return after "
       "it\n"},
      {"drive code 16",
       5,
       {16},
       "  warning: byte 26897: I/O drive code 16: no drive (0 to 15 for A to P, 254 for *)\n"},
      {"drive code 99",
       30,
       {99},
       "  warning: byte 26922: error message drive code 99: no drive (0 to 15 for A to P, 254 for *)\n"},
      {"0 digits", 13, {0}, "  warning: byte 26905: significant digits 0: its editor writes 1 to 14\n"},
      {"200 digits", 13, {200}, "  warning: byte 26905: significant digits 200: its editor writes 1 to 14\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    bytes file = test_executable();
    // Cleared so that the row's value is the only one to warn about. The row is stored after this,
    // so it would win if both named the same byte.
    file[block_at + stored_path_end] = 0;
    put_block(file, r.offset, r.stored);
    fake_dos::reset();
    fake_dos::add_file("TALVO.EXE", file);
    outcome o = run({"TALVO.EXE"});
    EXPECT_EQ(exit_sound, o.code);
    // Joined to the lines that follow it, so the warning must come last before the problems, with
    // no other warning in between.
    EXPECT_NE(std::string::npos, o.output.find(r.line + "  problems: none\n  sound: yes\n")) << o.output;
    fake_dos::reset();
    fake_dos::add_file("TALVO.EXE", file);
    o = run({"--json", "TALVO.EXE"});
    EXPECT_EQ(exit_sound, o.code);
    // Takes the five digits after "byte " from the text line, so that JSON must give the same
    // place, there as a number.
    const std::string at = r.line.substr(r.line.find("byte ") + 5, 5);
    EXPECT_NE(std::string::npos, o.output.find(",\"byte\":" + at + ",")) << o.output;
    // The bracket closes the list of warnings; the problems stay empty, which is why the file is
    // sound.
    EXPECT_NE(std::string::npos, o.output.find("}],\"problems\":[],\"sound\":true}\n")) << o.output;
  }
  // None: no line, and an empty list.
  bytes file = test_executable();
  file[block_at + stored_path_end] = 0;
  fake_dos::reset();
  fake_dos::add_file("TALVO.EXE", file);
  EXPECT_EQ(std::string::npos, run({"TALVO.EXE"}).output.find("warning"));
  fake_dos::reset();
  fake_dos::add_file("TALVO.EXE", file);
  EXPECT_NE(std::string::npos, run({"--json", "TALVO.EXE"}).output.find(",\"warnings\":[],\"problems\":[],"));
}

TEST_F(talvoinfo_run, a_run_holding_the_lock_is_told_not_taken_for_an_unfinished_one) {
  const rollback_image record = record_of_growing_one_map_by_two();
  // The database as it is once the two maps are added, with the record still beside it.
  const bytes expanding = new_database(3);
  struct row {
    const char* what;
    bool with_record;
    std::vector<std::string_view> arguments;
  };
  const row rows[] = {{"expanding, its record made", true, {"database.dat"}},
                      {"at its question", false, {"database.dat"}},
                      {"in JSON", true, {"--json", "database.dat"}}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    fake_dos::reset();
    fake_dos::add_file("database.dat", expanding);
    if (r.with_record) fake_dos::add_file(".database.dat.rollback", bytes(record.begin(), record.end()));
    fake_dos::hold_lock("database.dat");
    const outcome o = run(r.arguments);
    EXPECT_EQ(exit_trouble, o.code);
    EXPECT_EQ(
        "talvoinfo: database.dat: in use: another run holds its lock (dbmake expanding it, or cfgtalvo editing it); "
        "look again once that run has ended\n",
        o.errors);
    // The record alone would make this an unfinished expansion; the held lock is what changes the
    // reading.
    EXPECT_EQ(std::string::npos, o.output.find("unfinished")) << o.output;
    // Only the JSON row has two arguments.
    if (r.arguments.size() == 2) {
      EXPECT_NE(std::string::npos, o.output.find("\"kind\":\"database\",\"in_use\":true,")) << o.output;
      EXPECT_NE(std::string::npos, o.output.find("\"state\":\"expansion in progress\"")) << o.output;
      // JSON has just true and false for the verdict, so a file in use is not sound there; the
      // text form below can say that it is not known.
      EXPECT_TRUE(o.output.ends_with("\"problems\":[],\"sound\":false}\n")) << o.output;
      continue;
    }
    EXPECT_TRUE(o.output.starts_with(
        "database.dat: database\n"
        "  run in progress: yes: another run holds the file's lock; what is shown may change under it\n"))
        << o.output;
    if (r.with_record) {
      EXPECT_NE(std::string::npos, o.output.find("    state: expansion in progress\n")) << o.output;
    }
    EXPECT_TRUE(o.output.ends_with("  problems: none\n  sound: not known while a run is in progress\n\n")) << o.output;
  }
  // The same files with nobody at work on them: a run was cut short.
  fake_dos::reset();
  fake_dos::add_file("database.dat", expanding);
  fake_dos::add_file(".database.dat.rollback", bytes(record.begin(), record.end()));
  const outcome o = run({"database.dat"});
  // The bytes are those of the first row, but without a lock there is a verdict, so the status is
  // 1 and not 2.
  EXPECT_EQ(exit_problems, o.code);
  EXPECT_EQ(std::string::npos, o.output.find("run in progress")) << o.output;
  EXPECT_NE(std::string::npos, o.output.find("    state: unfinished expansion\n")) << o.output;
}

TEST_F(talvoinfo_run, an_executable_or_library_held_by_a_run_is_in_use_too) {
  fake_dos::add_file("TALVO.EXE", test_executable());
  fake_dos::add_file("ROUTINES.DAT", fixtures::expected_library::library());
  fake_dos::hold_lock("TALVO.EXE");
  fake_dos::hold_lock("ROUTINES.DAT");
  const outcome o = run({"--json", "TALVO.EXE", "ROUTINES.DAT"});
  EXPECT_EQ(exit_trouble, o.code);
  EXPECT_TRUE(o.output.starts_with("{\"file\":\"TALVO.EXE\",\"kind\":\"executable\",\"in_use\":true,")) << o.output;
  EXPECT_NE(std::string::npos, o.output.find("{\"file\":\"ROUTINES.DAT\",\"kind\":\"library\",\"in_use\":true,"));
  // One line for each file: the reason is told per file and not once for the run.
  EXPECT_EQ(2u, std::count(o.errors.begin(), o.errors.end(), '\n')) << o.errors;
  // Asking takes no lock: a writer that comes after finds none.
  EXPECT_EQ(0u, fake_dos::count_of(fake_dos::op::lock));
}

TEST_F(talvoinfo_run, a_read_refused_in_the_middle_of_a_file_is_told_with_its_place) {
  // The reads of a clean look: the first 3 KiB, then with --verify-free the
  // stretches of data (the 4 KiB that holds each map block, here), then one
  // read per later map block (19 here).
  struct row {
    const char* what;
    std::vector<std::string_view> arguments;
    fake_dos::op kind;
    std::size_t n;  // the one of its kind refused, counted from 0
    std::string error;
  };
  // The offsets follow from the order of the reads. Read 0 is the first look and read 15 the map
  // block of group 15, at 15 * 524288 = 7864320. The first search finds the data up to 4096, so
  // the second starts there. With --verify-free, reads 1, 2 and 3 are the stretches at 0, 524288
  // and 1048576.
  const row rows[] = {
      {"the first look",
       {"database.dat"},
       fake_dos::op::read_at,
       0,
       "talvoinfo: database.dat: cannot be read at byte 0: Access denied\n"},
      {"a later map block",
       {"database.dat"},
       fake_dos::op::read_at,
       15,
       "talvoinfo: database.dat: cannot be read at byte 7864320: Access denied\n"},
      {"finding the data",
       {"--verify-free", "database.dat"},
       fake_dos::op::find_data,
       1,
       "talvoinfo: database.dat: cannot be read at byte 4096: Access denied\n"},
      {"a free block checked",
       {"--verify-free", "database.dat"},
       fake_dos::op::read_at,
       3,
       "talvoinfo: database.dat: cannot be read at byte 1048576: Access denied\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    fake_dos::reset();
    fake_dos::add_file("database.dat", new_database(20));
    // A clean run first: its trace tells which call, counted over all kinds, is the nth of the
    // kind wanted. The second run has the same file and arguments, so the fault meets the same
    // call.
    run(r.arguments);
    const std::size_t at = fake_dos::nth(r.kind, r.n).value();
    fake_dos::reset();
    fake_dos::add_file("database.dat", new_database(20));
    fake_dos::inject(at, fake_dos::fault::refuse, dos_error::access_denied);
    const outcome o = run(r.arguments);
    EXPECT_EQ(exit_trouble, o.code);
    // A read that fails partway leaves no half-shown file in the output, not even when the earlier
    // reads went well.
    EXPECT_EQ("", o.output);
    EXPECT_EQ(r.error, o.errors);
    // The file is closed on the failing path too.
    EXPECT_EQ(0u, fake_dos::open_handles());
  }
}
