// The real program on the real file system.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/fixtures/expected_library.h"
#include "tests/fixtures/libinit_transcript.h"
#include "tests/support/byte_compare.h"
#include "tests/support/descriptors_spent.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Every entry under `root` with what it is: a file's bytes, "<dir>" or the
// target of a symbolic link.
std::map<std::string, std::string> snapshot(const std::string& root) {
  // Keyed by name, so two snapshots compare equal whatever order the directory was walked in.
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Relative names let a snapshot be compared with a fixed table, since the scratch directory's
    // own path drops out.
    const std::string name = fs::relative(entry.path(), root).string();
    // Links are tested first because the directory test and the file read follow them: a dangling
    // link would reach the read with no file behind it.
    if (entry.is_symlink())
      out[name] = "<link " + fs::read_symlink(entry.path()).string() + ">";
    else if (entry.is_directory())
      out[name] = "<dir>";
    else
      out[name] = as_string(*read_file(entry.path().string()));
  }
  return out;
}

}  // namespace

TEST(libinit_e2e, creates_routines_dat_with_the_whole_transcript) {
  scratch_dir dir;
  // The "y" answers the question, and the empty second line takes the default path.
  const program_run run = run_program("libinit", "y\n\n", in(dir));
  EXPECT_EQ(0, run.exit_code);
  EXPECT_TRUE(same_bytes(fixtures::libinit_transcript::up_to_path("") + fixtures::libinit_transcript::created +
                             fixtures::libinit_transcript::closing,
                         run.output));
  // The whole directory is compared, so a record or temporary file left beside the library fails
  // the test as well.
  const std::map<std::string, std::string> expected{{"ROUTINES.DAT", as_string(fixtures::expected_library::library())}};
  EXPECT_EQ(expected, snapshot(dir.path));
}

// The runs share one scratch directory, and the single snapshot at the end checks all their files
// together.
TEST(libinit_e2e, paths_are_upper_cased_and_every_new_library_is_the_same) {
  scratch_dir dir;
  fs::create_directory(dir / "sub");
  const program_run lower = run_program("libinit", "y\nlib.dat\n", in(dir));
  EXPECT_EQ(0, lower.exit_code);
  // The echo keeps the typed lower case while the file becomes LIB.DAT, because the fold is
  // applied to the record only after the line has been read.
  EXPECT_TRUE(same_bytes(fixtures::libinit_transcript::up_to_path("lib.dat") + fixtures::libinit_transcript::created +
                             fixtures::libinit_transcript::closing,
                         lower.output));
  // The directory "sub" is found under its upper-cased name SUB.
  const program_run nested = run_program("libinit", "y\nsub/other.dat\n", in(dir));
  EXPECT_EQ(0, nested.exit_code);
  EXPECT_EQ(0, run_program("libinit", "y\nzoo.dat\n", in(dir)).exit_code);  // the last letter too
  const std::string library = as_string(fixtures::expected_library::library());
  const std::map<std::string, std::string> expected{
      {"LIB.DAT", library}, {"ZOO.DAT", library}, {"sub", "<dir>"}, {"sub/OTHER.DAT", library}};
  EXPECT_EQ(expected, snapshot(dir.path));
}

// Each row sets up an obstacle, types a path that meets it and expects the matching message, with
// the directory as it was before.
TEST(libinit_e2e, refused_paths_change_nothing_and_ask_again) {
  struct row {
    const char* name;
    std::function<void(const scratch_dir&)> setup;
    std::string path;
    std::string reply;
  };
  const std::vector<row> rows{
      {"existing file",
       [](const scratch_dir& d) {
         write_file(d / "lib.dat", {7, 8, 9});
       },
       "LIB.DAT", fixtures::libinit_transcript::file_exists},
      // The last letter too is matched without regard to case.
      {"existing file, z", [](const scratch_dir& d) { write_file(d / "zoo.dat", {7}); }, "ZOO.DAT",
       fixtures::libinit_transcript::file_exists},
      {"existing file, Z", [](const scratch_dir& d) { write_file(d / "ZOO.DAT", {7}); }, "zoo.dat",
       fixtures::libinit_transcript::file_exists},
      {"directory", [](const scratch_dir& d) { fs::create_directory(d / "LIB.DAT"); }, "lib.dat",
       fixtures::libinit_transcript::access_denied},
      // Refused even when run as root: the owner-write bit is clear.
      {"read-only file",
       [](const scratch_dir& d) {
         write_file(d / "LIB.DAT", {1, 2});
         // Changed after the write, which needs the owner-write bit still set.
         chmod((d / "LIB.DAT").c_str(), 0444);
       },
       "lib.dat", fixtures::libinit_transcript::access_denied},
      {"missing directory", [](const scratch_dir&) {}, "nodir/lib.dat", fixtures::libinit_transcript::invalid_path},
      // Opening fails as for a missing file, and creating must not follow the link.
      {"dangling link", [](const scratch_dir& d) { fs::create_symlink("target.dat", d / "LIB.DAT"); }, "lib.dat",
       fixtures::libinit_transcript::file_exists},
  };
  // A fresh directory for each row keeps one row's obstacle from deciding the next one's result.
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    scratch_dir dir;
    r.setup(dir);
    // Taken after the setup and before the run, so it holds the obstacle itself, including its
    // bytes or link target.
    const std::map<std::string, std::string> before = snapshot(dir.path);
    // A refused path leads back to the yes/no question, so the final "n" is needed to end the run
    // by an answer; declining gives exit status 1.
    const program_run run = run_program("libinit", "y\n" + r.path + "\nn\n", in(dir));
    EXPECT_EQ(1, run.exit_code);
    EXPECT_TRUE(same_bytes(fixtures::libinit_transcript::up_to_path(r.path) + r.reply +
                               fixtures::libinit_transcript::yes_no_question + "n\r" +
                               fixtures::libinit_transcript::closing,
                           run.output));
    // For the dangling link this also shows that nothing was created through it: a target.dat
    // would appear as an extra entry.
    EXPECT_EQ(before, snapshot(dir.path));
  }
}

TEST(libinit_e2e, a_file_size_limit_is_a_full_disk_and_leaves_nothing) {
  // With 1024-byte blocks, 1000 stops the writing inside the first block, and 2500 inside the
  // third, which covers 2048 to 3071, after two whole blocks.
  for (const long limit : {1000L, 2500L}) {
    SCOPED_TRACE(limit);
    scratch_dir dir;
    run_options options = in(dir);
    options.file_size_limit = limit;
    const program_run run = run_program("libinit", "y\n\n", options);
    EXPECT_EQ(1, run.exit_code);
    // Writing past the limit can raise SIGXFSZ, which ends a process by default; zero here means
    // the program outlived it and reported the failure itself.
    EXPECT_EQ(0, run.signal);
    // The created message comes before the disk-full one because it is printed once the file is
    // open, before its first block is written.
    EXPECT_TRUE(same_bytes(fixtures::libinit_transcript::up_to_path("") + fixtures::libinit_transcript::created +
                               fixtures::libinit_transcript::disk_full + fixtures::libinit_transcript::closing,
                           run.output));
    // The blocks already written must go too, not only the one that failed.
    EXPECT_TRUE(snapshot(dir.path).empty());
  }
}

// Unlike the refused paths above, this failure ends the run at once, so the input has no closing
// "n" and the transcript no second question.
TEST(libinit_e2e, too_many_open_files_ends_the_run_creating_nothing) {
  scratch_dir dir;
  const program_run run = run_with_descriptors_spent("libinit", dir.path, "y\n\n");
  EXPECT_EQ(1, run.exit_code);
  EXPECT_TRUE(same_bytes(fixtures::libinit_transcript::up_to_path("") + fixtures::libinit_transcript::too_many_files +
                             fixtures::libinit_transcript::closing,
                         run.output));
  EXPECT_TRUE(snapshot(dir.path).empty());
}
