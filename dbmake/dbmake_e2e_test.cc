// The real dbmake binary on real files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/fixtures/dbmake_transcript.h"
#include "tests/fixtures/expected_database.h"
#include "tests/support/byte_compare.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

using namespace fixtures::dbmake_transcript;

// The output does not depend on the count: the same text is expected for one map and for two.
const std::string new_transcript = new_start + writing_directory + created;

}  // namespace

TEST(dbmake_e2e, creates_a_database_whose_space_is_really_allocated) {
  for (const std::size_t maps : {1u, 2u}) {
    scratch_dir dir;
    const program_run run = run_program("dbmake", std::to_string(maps) + "\n", in(dir));
    EXPECT_EQ(0, run.exit_code);
    EXPECT_TRUE(same_bytes(new_transcript, run.output));
    const auto file = read_file(dir / "database.dat");
    ASSERT_TRUE(file);
    EXPECT_TRUE(same_bytes(fixtures::expected_database::new_database(maps), *file));
    struct stat st {};
    ASSERT_EQ(0, stat((dir / "database.dat").c_str(), &st));
    // st_blocks counts units of 512 bytes, whatever the file system's own block size. One map
    // makes 524288 bytes, so at least 1024 units must be allocated; a sparse file would show
    // fewer.
    EXPECT_GE(static_cast<long long>(st.st_blocks) * 512, static_cast<long long>(st.st_size));  // no holes
  }
}

TEST(dbmake_e2e, expands_an_existing_database) {
  scratch_dir dir;
  const std::vector<std::uint8_t> old = fixtures::expected_database::new_database(1);
  write_file(dir / "database.dat", old);
  const program_run run = run_program("dbmake", "2\n", in(dir));
  EXPECT_EQ(0, run.exit_code);
  // 512 is the number of blocks already there, one map's worth. The answer 2 is a number of maps
  // to add, not a total, so the file ends with three.
  EXPECT_TRUE(same_bytes(expansion_start(512) + expanded, run.output));
  EXPECT_TRUE(same_bytes(fixtures::expected_database::expanded(old, 2), *read_file(dir / "database.dat")));
}

TEST(dbmake_e2e, a_read_only_file_is_refused_even_for_root) {
  scratch_dir dir;
  const std::vector<std::uint8_t> old = fixtures::expected_database::new_database(1);
  write_file(dir / "database.dat", old);
  // Root may open a file for writing whatever its mode bits say, so an open that succeeds does not
  // settle the matter.
  ASSERT_EQ(0, chmod((dir / "database.dat").c_str(), 0444));
  const program_run run = run_program("dbmake", "1\n", in(dir));
  EXPECT_EQ(1, run.exit_code);
  EXPECT_TRUE(same_bytes(title + open_error, run.output));
  EXPECT_TRUE(same_bytes(old, *read_file(dir / "database.dat")));
}

TEST(dbmake_e2e, a_full_disk_names_the_exact_block_and_leaves_nothing_behind) {
  struct full_disk_case {
    bool existing;
    long limit;
    std::string message;
  };
  // Limits are in bytes. Two maps need 1024 new blocks: a new file stops after blocks 0 to 699,
  // and the existing one, which starts at 512 blocks, after block 999.
  const full_disk_case cases[] = {
      {false, 700 * 1024 + 100, allocation_error(700)},
      {true, 1000 * 1024, allocation_error(1000)},
  };
  for (const full_disk_case& c : cases) {
    scratch_dir dir;
    const std::vector<std::uint8_t> old =
        c.existing ? fixtures::expected_database::new_database(1) : std::vector<std::uint8_t>{};
    if (c.existing) write_file(dir / "database.dat", old);
    run_options options = in(dir);
    options.file_size_limit = c.limit;
    const program_run run = run_program("dbmake", "2\n", options);
    EXPECT_EQ(1, run.exit_code);
    // The run has to end by its own exit: passing a process's file size limit raises SIGXFSZ,
    // which by default kills it before it could report the block or undo its work.
    EXPECT_EQ(0, run.signal);
    EXPECT_TRUE(run.output.ends_with(allocating + c.message)) << escaped(run.output);
    if (c.existing) {
      EXPECT_TRUE(same_bytes(old, *read_file(dir / "database.dat")));
    } else {
      EXPECT_FALSE(read_file(dir / "database.dat"));
    }
    // The rollback record must go as well, since a later run would take one left behind as the
    // mark of an unfinished run.
    EXPECT_FALSE(read_file(dir / ".database.dat.rollback"));
  }
}

TEST(dbmake_e2e, no_input_ends_the_run_silently) {
  scratch_dir dir;
  run_options options = in(dir);
  // Without an answer the run stops at the prompt, before anything is allocated or named, which is
  // why no database.dat may appear.
  options.close_input = true;
  const program_run run = run_program("dbmake", "", options);
  EXPECT_EQ(1, run.exit_code);
  EXPECT_TRUE(same_bytes(title + warning + allocate_prompt, run.output));
  EXPECT_FALSE(read_file(dir / "database.dat"));
}

// Sparse files stand in for the largest databases: only block 0 is written.
TEST(dbmake_e2e, a_count_that_exactly_fills_the_file_is_taken_and_a_full_file_takes_no_more) {
  scratch_dir dir;
  // 4095 groups, sparse: block 0 and each group's map block written.
  const std::vector<std::uint8_t> two = fixtures::expected_database::new_database(2);
  write_file(dir / "database.dat", std::vector<std::uint8_t>(two.begin(), two.begin() + 1024));
  // Lengthens the file from 1024 bytes to 2146959360 without writing the rest, one group short of
  // the 2147483648 that 32-bit positions reach.
  ASSERT_EQ(0, truncate((dir / "database.dat").c_str(), 4095LL * 524288));
  {
    const int fd = open((dir / "database.dat").c_str(), O_WRONLY);
    ASSERT_LE(0, fd);
    // The map count sits in the last two bytes of block 0, low byte first: 0x0FFF is 4095. It has
    // to equal the groups in the file, or check_groups refuses it.
    const std::uint8_t count[2] = {0xFF, 0x0F};
    ASSERT_EQ(2, pwrite(fd, count, 2, 1022));
    // Each later group must begin with a map block to be counted as a group. The second group of
    // the two-map database supplies that block, copied to the start of groups 1 to 4094.
    for (long long g = 1; g < 4095; ++g) ASSERT_EQ(1024, pwrite(fd, two.data() + 524288, 1024, g * 524288));
    close(fd);
  }
  // 4095 groups are 2096640 blocks, which leaves 512 of 2097152: room for exactly one map, so the
  // answer 1 is the largest that fits.
  const program_run filling = run_program("dbmake", "1\n", in(dir));
  EXPECT_EQ(0, filling.exit_code);
  EXPECT_TRUE(filling.output.ends_with(expanded)) << escaped(filling.output);
  struct stat st {};
  ASSERT_EQ(0, stat((dir / "database.dat").c_str(), &st));
  EXPECT_EQ(2147483648LL, st.st_size);

  // Now maps_that_fit gives 0, so check_existing_file stops the run and the answer supplied here
  // is never read.
  const program_run full = run_program("dbmake", "1\n", in(dir));
  EXPECT_EQ(1, full.exit_code);
  // Told before any question, which no answer could satisfy.
  EXPECT_TRUE(same_bytes(title + exists(2097152) + database_full, full.output));
  EXPECT_EQ("dbmake: database.dat: full: it holds 2097152 blocks of the 2097152 that 32-bit positions reach\n",
            full.errors);
  ASSERT_EQ(0, stat((dir / "database.dat").c_str(), &st));
  EXPECT_EQ(2147483648LL, st.st_size);
}
