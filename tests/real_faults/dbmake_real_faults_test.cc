// The real dbmake against real failures of the operating system.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures/dbmake_transcript.h"
#include "tests/fixtures/expected_database.h"
#include "tests/support/byte_compare.h"
#include "tests/support/descriptors_spent.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace fixtures::dbmake_transcript;

}  // namespace

// A file size limit stands in for a disk that fills up at a chosen byte. Each row checks that the
// run reports the block whose bytes no longer fitted, counted from the start of the file even in
// an expansion, and that the directory is left as it was before the run.
TEST(dbmake_real_faults, a_file_size_limit_names_the_first_block_that_did_not_fit) {
  struct row {
    const char* where;
    bool existing;
    long limit;
    int block;
  };
  // A block is 1024 bytes and a map covers 512 of them, so block 512 starts at byte 524288. A
  // limit of 512 * 1024 + 300 lets only 300 of its bytes in, so 512 is reported. A limit of 1024 *
  // 1024 - 1 is one byte short of the end of block 1023.
  const row rows[] = {
      {"new file, inside block 0", false, 500, 0},
      {"new file, inside the second map block", false, 512 * 1024 + 300, 512},
      {"new file, inside the last block", false, 1024 * 1024 - 1, 1023},
      {"expansion, inside the new map block", true, 512 * 1024 + 1, 512},
      {"expansion, inside the last block", true, 1024 * 1024 - 1, 1023},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.where);
    scratch_dir dir;
    const std::vector<std::uint8_t> old =
        r.existing ? fixtures::expected_database::new_database(1) : std::vector<std::uint8_t>{};
    if (r.existing) write_file(dir / "database.dat", old);
    run_options options = in(dir);
    options.file_size_limit = r.limit;
    // Both answers aim at the same final size: one map added to an existing one, or two new maps,
    // is 1 MiB. That is why the two kinds of row can share block numbers.
    const program_run run = run_program("dbmake", r.existing ? "1\n" : "2\n", options);
    EXPECT_EQ(1, run.exit_code);
    // Writing past the file size limit raises SIGXFSZ, which by default kills the process, so the
    // run must end by its own exit code.
    EXPECT_EQ(0, run.signal);
    const std::string prompt = r.existing ? exists(512) + warning + expand_prompt : warning + allocate_prompt;
    EXPECT_TRUE(same_bytes(title + prompt + allocating + allocation_error(r.block), run.output));
    const auto file = read_file(dir / "database.dat");
    if (r.existing) {
      // Stops the test here if the file is gone, because the next line dereferences the optional.
      ASSERT_TRUE(file);
      EXPECT_TRUE(same_bytes(old, *file));
    } else {
      EXPECT_FALSE(file);  // a new database appears only whole
    }
    EXPECT_FALSE(read_file(dir / ".database.dat.rollback"));
  }
}

TEST(dbmake_real_faults, a_limit_the_database_just_fits_in_is_no_failure) {
  scratch_dir dir;
  run_options options = in(dir);
  // Two maps of 512 blocks of 1024 bytes are 1048576 bytes, exactly the limit. One byte less is
  // the case that fails at block 1023 in the test above.
  options.file_size_limit = 2 * 512 * 1024;
  const program_run run = run_program("dbmake", "2\n", options);
  EXPECT_EQ(0, run.exit_code);
  EXPECT_TRUE(run.output.ends_with(created)) << escaped(run.output);
  EXPECT_TRUE(same_bytes(fixtures::expected_database::new_database(2), *read_file(dir / "database.dat")));
}

TEST(dbmake_real_faults, a_database_that_is_dev_full_is_told_and_never_called_created) {
  scratch_dir dir;
  // On Linux each write to /dev/full fails with ENOSPC. The link puts that device behind the fixed
  // name the program opens.
  fs::create_symlink("/dev/full", dir / "database.dat");
  const program_run run = run_program("dbmake", "1\n", in(dir));
  EXPECT_EQ(1, run.exit_code);
  // Refused before anything is written: a device is no database.
  EXPECT_TRUE(same_bytes(title + not_regular, run.output));
  EXPECT_EQ("dbmake: database.dat: not a regular file\n", run.errors);
  // The link must still be there with its old target, so the run has not replaced it with a
  // regular file.
  EXPECT_EQ("/dev/full", fs::read_symlink(dir / "database.dat").string());
}

TEST(dbmake_real_faults, a_fifo_is_refused_before_anything_is_written) {
  scratch_dir dir;
  // A plain open of a FIFO for reading or writing blocks until the other end is opened, and
  // nothing here opens it. The run therefore has to refuse it without waiting for a peer.
  ASSERT_EQ(0, mkfifo((dir / "database.dat").c_str(), 0644));
  const program_run run = run_program("dbmake", "1\n", in(dir));
  EXPECT_EQ(1, run.exit_code);
  EXPECT_TRUE(same_bytes(title + not_regular, run.output));
  EXPECT_FALSE(fs::exists(dir / ".database.dat.rollback"));
}

// The rollback record is made beside the database. Root may write in any
// directory, so a root test runs the program as nobody.
TEST(dbmake_real_faults, an_expansion_in_a_directory_it_may_not_write_in_says_why) {
  constexpr unsigned nobody = 65534;
  scratch_dir dir;
  const std::vector<std::uint8_t> old = fixtures::expected_database::new_database(1);
  write_file(dir / "database.dat", old);
  run_options options = in(dir);
  if (geteuid() == 0) {
    // The database goes to the user the program will run as, so that the directory is the only
    // thing that denies access. The directory itself keeps its owner.
    ASSERT_EQ(0, chown((dir / "database.dat").c_str(), nobody, nobody));
    options.user = nobody;
  }
  // Read and search permission stay, so the database can still be found and opened, but no new
  // entry such as the rollback record can be made.
  ASSERT_EQ(0, chmod(dir.path.c_str(), 0555));
  const program_run run = run_program("dbmake", "1\n", options);
  // Write permission is restored straight after the run, because an owner other than root cannot
  // remove entries from a 0555 directory.
  chmod(dir.path.c_str(), 0755);
  EXPECT_EQ(1, run.exit_code);
  EXPECT_TRUE(same_bytes(title + exists(512) + warning + expand_prompt + record_refused, run.output));
  EXPECT_EQ(
      "dbmake: .database.dat.rollback: an expansion needs write access to the directory, for this record: "
      "Permission denied\n",
      run.errors);
  EXPECT_TRUE(same_bytes(old, *read_file(dir / "database.dat")));
  EXPECT_FALSE(fs::exists(dir / ".database.dat.rollback"));
}

TEST(dbmake_real_faults, names_that_cannot_be_opened_end_the_run_after_the_title) {
  struct row {
    const char* what;
    // A plain function pointer is enough, since lambdas without captures convert to it.
    void (*make)(const scratch_dir&);
  };
  const row rows[] = {
      {"a directory", [](const scratch_dir& d) { fs::create_directory(d / "database.dat"); }},
      // The link is not followed to create its target.
      {"a link to nothing", [](const scratch_dir& d) { fs::create_symlink("gone.dat", d / "database.dat"); }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    scratch_dir dir;
    r.make(dir);
    const program_run run = run_program("dbmake", "1\n", in(dir));
    EXPECT_EQ(1, run.exit_code);
    EXPECT_TRUE(same_bytes(title + open_error, run.output));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path)) names.push_back(entry.path().filename().string());
    // The whole listing is compared, so a leftover under any other name fails the test too.
    EXPECT_EQ(std::vector<std::string>{"database.dat"}, names);
    // The relative link target resolves in the link's own directory, so an open that created
    // through the link would leave gone.dat here.
    EXPECT_FALSE(fs::exists(dir / "gone.dat"));
  }
}

TEST(dbmake_real_faults, no_descriptor_left_is_an_open_error_and_creates_nothing) {
  scratch_dir dir;
  const program_run run = run_with_descriptors_spent("dbmake", dir.path, "1\n");
  EXPECT_EQ(1, run.exit_code);
  EXPECT_TRUE(same_bytes(title + open_error, run.output));
  EXPECT_TRUE(fs::is_empty(dir.path));
}

// The transcript is lost, so the run is no success; but its file is whole.
TEST(dbmake_real_faults, a_transcript_nobody_reads_does_not_stop_the_run_half_way) {
  scratch_dir dir;
  run_options options = in(dir);
  options.output_unread = true;
  const program_run run = run_program("dbmake", "2\n", options);
  // A write to a pipe without a reader raises SIGPIPE, which kills by default. No signal here
  // means the run got past the failed write and could finish the file.
  EXPECT_EQ(0, run.signal);
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ("dbmake: standard output: Broken pipe\n", run.errors);
  const auto file = read_file(dir / "database.dat");
  ASSERT_TRUE(file);
  EXPECT_TRUE(same_bytes(fixtures::expected_database::new_database(2), *file));
}
