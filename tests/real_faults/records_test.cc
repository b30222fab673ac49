// The rollback record on real files: it lies beside the file really
// written, undoes only that file, and anything else found under its name is
// left for the operator, named.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "formats/database_check.h"
#include "formats/rollback_match.h"
#include "formats/rollback_record.h"
#include "tests/fixtures/dbmake_transcript.h"
#include "tests/fixtures/expected_database.h"
#include "tests/support/byte_compare.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;
using namespace fixtures::dbmake_transcript;

constexpr int big_expansion = 600;  // maps: long enough to be cut

// Starts an expansion by `big_expansion` maps in `directory` and kills it
// as soon as `record` is whole (a record killed half-written is rightly
// dropped as torn, and a slow machine, an emulator's, can be caught there).
// Gives whether the whole record is still there (false also when the run
// finished before it could be killed).
bool kill_once_recorded(const std::string& directory, const std::string& record) {
  const auto whole = [&] {
    std::error_code ignored;
    return fs::file_size(record, ignored) == rollback_record_size;
  };
  run_options options;
  options.directory = directory;
  started_program child = start_program("dbmake", options);
  answer(child, std::to_string(big_expansion) + "\n");
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!whole() && std::chrono::steady_clock::now() < give_up && kill(child.pid, 0) == 0)
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  kill(child.pid, SIGKILL);
  finish(child);
  return whole();
}

bool sound(const bytes& file) { return check_database(database_facts_of(file)).empty(); }

std::uint16_t map_count(const bytes& file) { return static_cast<std::uint16_t>(file[1022] | (file[1023] << 8)); }

// A record as a run on another file makes it: `before` as it was, and a
// file number that lasts and is not the database's.
bytes record_for(const bytes& before, std::int32_t maps) {
  const block_image empty{};
  const bool blocks = before.size() >= 2048;
  rollback_record r = rollback_record_of(static_cast<std::int64_t>(before.size()),
                                         const_block_span(blocks ? before.data() : empty.data(), 1024),
                                         const_block_span(blocks ? before.data() + 1024 : empty.data(), 1024), maps);
  r.number_lasts = true;
  r.file_number = 1;
  const rollback_image image = encode_rollback_record(r);
  return bytes(image.begin(), image.end());
}

constexpr off_t group = 524288;

// A database of 4095 maps, sparse: block 0 and each group's map block written.
void write_4095_maps(const std::string& path) {
  const bytes two = fixtures::expected_database::new_database(2);
  write_file(path, bytes(two.begin(), two.begin() + 1024));
  ASSERT_EQ(0, truncate(path.c_str(), 4095 * group));
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_LE(0, fd);
  const std::uint8_t count[2] = {0xFF, 0x0F};
  ASSERT_EQ(2, pwrite(fd, count, 2, 1022));
  for (off_t g = 1; g < 4095; ++g) ASSERT_EQ(1024, pwrite(fd, two.data() + group, 1024, g * group));
  close(fd);
}

bytes block_of(const std::string& path, off_t number) {
  bytes block(1024);
  const int fd = open(path.c_str(), O_RDONLY);
  const ssize_t got = fd < 0 ? -1 : pread(fd, block.data(), block.size(), number * 1024);
  if (fd >= 0) close(fd);
  block.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return block;
}

off_t length_of(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// The record the run that adds the 4096th map makes of the file at `path`.
bytes record_of_the_last_map(const std::string& path) {
  const bytes block_0 = block_of(path, 0);
  const bytes block_1 = block_of(path, 1);
  rollback_record r = rollback_record_of(4095 * group, const_block_span(block_0.data(), 1024),
                                         const_block_span(block_1.data(), 1024), 1);
  struct stat st {};
  EXPECT_EQ(0, stat(path.c_str(), &st));
  r.number_lasts = true;
  r.file_number = st.st_ino;
  const rollback_image image = encode_rollback_record(r);
  return bytes(image.begin(), image.end());
}

}  // namespace

// Past 2 GiB, where a 32-bit length gives way: the run that adds the last
// map, killed with the whole group laid down, is undone to 4095 maps; a file
// one block longer than that run could leave is not cut to the record.
TEST(records, at_and_past_2_gib_a_record_is_undone_only_within_its_run) {
  for (const bool one_block_more : {false, true}) {
    SCOPED_TRACE(one_block_more ? "2 GiB and a block" : "2 GiB");
    scratch_dir dir;
    const std::string database = dir / "database.dat";
    write_4095_maps(database);
    const bytes record = record_of_the_last_map(database);
    write_file(dir / ".database.dat.rollback", record);
    {
      const bytes two = fixtures::expected_database::new_database(2);
      const bytes map_block(two.begin() + group, two.begin() + group + 1024);
      const int fd = open(database.c_str(), O_WRONLY);
      ASSERT_LE(0, fd);
      ASSERT_EQ(1024, pwrite(fd, map_block.data(), 1024, 4095 * group));
      const std::uint8_t count[2] = {0x00, 0x10};  // and block 0 counts 4096
      ASSERT_EQ(2, pwrite(fd, count, 2, 1022));
      ASSERT_EQ(0, ftruncate(fd, 4096 * group + (one_block_more ? 1024 : 0)));
      close(fd);
    }
    const off_t left = length_of(database);
    const program_run run = run_program("dbmake", "1\n", in(dir));
    if (one_block_more) {
      EXPECT_EQ(1, run.exit_code);
      EXPECT_TRUE(same_bytes(title + record_foreign, run.output));
      EXPECT_NE(std::string::npos, run.errors.find("made for another file than database.dat")) << run.errors;
      EXPECT_EQ(left, length_of(database));
      EXPECT_EQ(0x10, block_of(database, 0)[1023]);
      EXPECT_TRUE(same_bytes(record, *read_file(dir / ".database.dat.rollback")));
    } else {
      EXPECT_EQ(0, run.exit_code) << run.errors;
      EXPECT_TRUE(same_bytes(title + undone(4095 * 512) + expansion_start(4095 * 512).substr(title.size()) + expanded,
                             run.output));
      EXPECT_EQ(4096 * group, length_of(database));
      EXPECT_EQ(0x10, block_of(database, 0)[1023]);
      EXPECT_FALSE(fs::exists(dir / ".database.dat.rollback"));
    }
  }
}

// Two links to one database: a run through the second finds the record the
// run killed through the first left beside the file itself.
TEST(records, a_run_through_another_link_undoes_the_run_killed_through_the_first) {
  scratch_dir dir;
  fs::create_directories(dir / "tgt");
  fs::create_directories(dir / "A");
  fs::create_directories(dir / "C");
  const bytes two = fixtures::expected_database::new_database(2);
  write_file(dir / "tgt/database.dat", two);
  fs::create_symlink("../tgt/database.dat", dir / "A/database.dat");
  fs::create_symlink("../tgt/database.dat", dir / "C/database.dat");
  ASSERT_TRUE(kill_once_recorded(dir / "A", dir / "tgt/.database.dat.rollback"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "A/.database.dat.rollback")));

  run_options options;
  options.directory = dir / "C";
  const program_run through_c = run_program("dbmake", "1\n", options);
  EXPECT_EQ(0, through_c.exit_code) << through_c.errors;
  EXPECT_TRUE(
      same_bytes(title + undone(1024) + exists(1024) + warning + expand_prompt + allocating + writing_maps + expanded,
                 through_c.output));
  EXPECT_TRUE(same_bytes(fixtures::expected_database::expanded(two, 1), *read_file(dir / "tgt/database.dat")));
  EXPECT_FALSE(fs::exists(dir / "tgt/.database.dat.rollback"));
  // And the first link finds nothing to undo.
  options.directory = dir / "A";
  const program_run through_a = run_program("dbmake", "\n", options);
  EXPECT_TRUE(same_bytes(title + exists(1536) + warning + expand_prompt, through_a.output));
}

// A half-grown file moved away from its record is never grown into one
// whose count is not its groups; back beside its record, it is undone.
TEST(records, a_database_moved_away_from_its_record_is_never_grown_out_of_count) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    scratch_dir dir;
    fs::create_directories(dir / "elsewhere");
    const bytes two = fixtures::expected_database::new_database(2);
    write_file(dir / "database.dat", two);
    if (!kill_once_recorded(dir.path, dir / ".database.dat.rollback")) continue;  // it finished first
    fs::rename(dir / "database.dat", dir / "elsewhere/database.dat");
    const bytes left = *read_file(dir / "elsewhere/database.dat");
    run_options options;
    options.directory = dir / "elsewhere";
    const program_run moved = run_program("dbmake", "1\n", options);
    const bytes after = *read_file(dir / "elsewhere/database.dat");
    if (moved.exit_code == 0) {
      EXPECT_EQ(map_count(left) + 1, map_count(after));
      EXPECT_TRUE(sound(after));
    } else {
      EXPECT_TRUE(moved.output.ends_with(groups_mismatch)) << escaped(moved.output);
      EXPECT_NE(std::string::npos, moved.errors.find("dbmake: database.dat: map count 2, groups found "));
      EXPECT_TRUE(same_bytes(left, after));
      // Put back beside its record, it is undone.
      fs::rename(dir / "elsewhere/database.dat", dir / "database.dat");
      const program_run back = run_program("dbmake", "\n", in(dir));
      EXPECT_TRUE(back.output.starts_with(title + undone(1024))) << escaped(back.output);
      EXPECT_TRUE(same_bytes(two, *read_file(dir / "database.dat")));
    }
  }
}

// Whatever is found under the record's name that is not this file's record
// is left in place, and the run refuses naming it and the database.
TEST(records, what_is_not_the_files_record_is_left_and_named) {
  const bytes two = fixtures::expected_database::new_database(2);
  bytes used_two = two;
  used_two[1024 + 40] = 7;  // its global directory in use
  bytes old_form(24, 0);
  std::copy(rollback_magic.begin(), rollback_magic.end(), old_form.begin());
  old_form[10] = 16;
  old_form[16] = 2;
  const std::uint32_t sum = crc32_of(std::span(old_form).first(20));
  for (int i = 0; i < 4; ++i) old_form[20 + i] = static_cast<std::uint8_t>(sum >> (8 * i));
  // A record with bytes after it, which no run writes.
  bytes longer = record_for(two, 1);
  longer.resize(longer.size() + 100, 0);
  struct planted {
    const char* name;
    bytes database;
    bytes record;        // written under the record's name, unless a link
    const char* link;    // the record's name is a link to this, if set
    std::string said;    // after the title
    std::string reason;  // part of the line on standard error
  };
  const planted cases[] = {
      {"a record copied beside another database", used_two, record_for(two, 1), nullptr, record_foreign,
       "made for another file than database.dat"},
      // Byte for byte what that run would have made, but not the same file.
      {"an empty file's record beside a database", fixtures::expected_database::new_database(3), record_for(bytes{}, 3),
       nullptr, record_foreign, "made for another file than database.dat"},
      {"a record of the older form", two, old_form, nullptr, record_old, "check database.dat with talvoinfo"},
      {"a record with bytes after it", two, longer, nullptr, record_damaged, "it is longer than a record"},
      {"a link to a record that would fit", two, record_for(two, 1), "real.rollback", record_not_a_file,
       "a symbolic link, not a rollback record"},
      {"a link to nothing", two, bytes{}, "gone.rollback", record_not_a_file, "a symbolic link, not a rollback record"},
  };
  for (const planted& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir dir;
    write_file(dir / "database.dat", c.database);
    const bytes& record = c.record;
    if (c.link) {
      if (!record.empty()) write_file(dir / c.link, record);
      fs::create_symlink(c.link, dir / ".database.dat.rollback");
    } else {
      write_file(dir / ".database.dat.rollback", record);
    }
    const program_run run = run_program("dbmake", "1\n", in(dir));
    EXPECT_EQ(1, run.exit_code);
    EXPECT_TRUE(same_bytes(title + c.said, run.output));
    EXPECT_TRUE(run.errors.starts_with("dbmake: .database.dat.rollback: ")) << run.errors;
    EXPECT_NE(std::string::npos, run.errors.find(c.reason)) << run.errors;
    EXPECT_TRUE(same_bytes(c.database, *read_file(dir / "database.dat")));
    if (c.link) {
      EXPECT_EQ(c.link, fs::read_symlink(dir / ".database.dat.rollback").string());
      // Once the operator removes it, the file grows as usual.
      fs::remove(dir / ".database.dat.rollback");
      EXPECT_EQ(0, run_program("dbmake", "1\n", in(dir)).exit_code);
    } else {
      EXPECT_TRUE(same_bytes(record, *read_file(dir / ".database.dat.rollback")));
    }
  }
}

// Killed while growing a 2-map file, that file swapped for another that
// holds what the killed run would have left: its number tells it apart.
TEST(records, a_file_swapped_in_after_a_kill_is_never_cut_to_the_record) {
  scratch_dir dir;
  const bytes two = fixtures::expected_database::new_database(2);
  write_file(dir / "database.dat", two);
  if (!kill_once_recorded(dir.path, dir / ".database.dat.rollback")) GTEST_SKIP() << "the run finished first";
  fs::remove(dir / "database.dat");
  const bytes six = fixtures::expected_database::expanded(two, big_expansion);
  write_file(dir / "database.dat", six);
  const program_run run = run_program("dbmake", "1\n", in(dir));
  EXPECT_EQ(1, run.exit_code);
  EXPECT_TRUE(same_bytes(title + record_foreign, run.output));
  EXPECT_NE(std::string::npos, run.errors.find("made for another file than database.dat")) << run.errors;
  EXPECT_TRUE(same_bytes(six, *read_file(dir / "database.dat")));
  EXPECT_TRUE(fs::exists(dir / ".database.dat.rollback"));
}
