// The real dbmake against real failures of the operating system.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dbmake/expected_database.h"
#include "tests/real_faults/descriptors_spent.h"
#include "tests/support/byte_compare.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string title = "\r\nCreate/Expand Database File\r\n";
const std::string open_error = "\r\nError opening file\r\n";
const std::string warning = "\r\nWarning: one map equals 512 x 1024 bytes of storage.";
const std::string new_prompt = warning + "\r\nEnter number of maps to be allocated: ";
const std::string expand_prompt = "\r\nDatabase file exists (512 blocks).\a" + warning +
                                  "\r\nEnter number of maps to expand database: ";
const std::string allocating = "\r\nAllocating blocks...";

run_options in(const scratch_dir& dir) {
  run_options options;
  options.directory = dir.path;
  return options;
}

}  // namespace

TEST(dbmake_real_faults, a_file_size_limit_names_the_first_block_that_did_not_fit) {
  struct row {
    const char* where;
    bool existing;
    long limit;
    int block;
  };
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
    const std::vector<std::uint8_t> old = r.existing ? expected::new_database(1) : std::vector<std::uint8_t>{};
    if (r.existing) write_file(dir / "database.dat", old);
    run_options options = in(dir);
    options.file_size_limit = r.limit;
    const program_run run = run_program("dbmake", r.existing ? "1\n" : "2\n", options);
    EXPECT_EQ(1, run.exit_code);
    EXPECT_EQ(0, run.signal);
    EXPECT_TRUE(same_bytes(title + (r.existing ? expand_prompt : new_prompt) + allocating +
                               "\r\nI/O error on file, block " + std::to_string(r.block) + "\r\n",
                           run.output));
    const auto file = read_file(dir / "database.dat");
    ASSERT_TRUE(file);
    EXPECT_TRUE(same_bytes(old, *file));
  }
}

TEST(dbmake_real_faults, a_limit_the_database_just_fits_in_is_no_failure) {
  scratch_dir dir;
  run_options options = in(dir);
  options.file_size_limit = 2 * 512 * 1024;
  const program_run run = run_program("dbmake", "2\n", options);
  EXPECT_EQ(0, run.exit_code);
  EXPECT_TRUE(run.output.ends_with("\r\n\r\nDatabase created.")) << escaped(run.output);
  EXPECT_TRUE(same_bytes(expected::new_database(2), *read_file(dir / "database.dat")));
}

TEST(dbmake_real_faults, a_database_that_is_dev_full_is_told_and_never_called_created) {
  scratch_dir dir;
  fs::create_symlink("/dev/full", dir / "database.dat");
  const program_run run = run_program("dbmake", "1\n", in(dir));
  EXPECT_EQ(1, run.exit_code);
  // A device cannot be cut back, and the run says so.
  EXPECT_TRUE(same_bytes(title + new_prompt + allocating +
                             "\r\nI/O error on file, block 0\r\n"
                             "\r\nUnable to cut file back to 0 blocks.",
                         run.output));
  EXPECT_EQ("/dev/full", fs::read_symlink(dir / "database.dat").string());
}

TEST(dbmake_real_faults, names_that_cannot_be_opened_end_the_run_after_the_title) {
  struct row {
    const char* what;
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
    EXPECT_EQ(std::vector<std::string>{"database.dat"}, names);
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
