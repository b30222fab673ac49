// A path with a drive letter on the real programs: the drive stands for the
// folder of its TALVO_DRIVE_ variable, and is never part of a file's name.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/fixtures/test_executable.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

using fixtures::executable::test_executable;

// The status is that of the link itself, so a dangling symbolic link counts as existing too.
bool exists(const std::string& path) { return std::filesystem::exists(std::filesystem::symlink_status(path)); }

}  // namespace

TEST(drive_map, libinit_creates_its_file_in_the_drive_folder) {
  scratch_dir dir;
  ASSERT_EQ(0, mkdir((dir / "srv").c_str(), 0755));
  // The folder is lower case while the second path says LIB, so that path succeeds only if
  // directories are matched without regard to case.
  ASSERT_EQ(0, mkdir((dir / "srv/lib").c_str(), 0755));
  // The first path has nothing between the drive and the name; the second has a lower-case drive
  // letter, backslashes and a folder. Both files stay in the one scratch directory and are
  // measured after the loop.
  for (const std::string path : {"C:ROUTINES.DAT", "c:\\LIB\\MINE.DAT"}) {
    SCOPED_TRACE(path);
    run_options options = in(dir);
    options.environment = {"TALVO_DRIVE_C=" + dir.path + "/srv"};
    const program_run run = run_program("libinit", "y\n" + path + "\n", options);
    EXPECT_NE(std::string::npos, run.output.find("FILE HAS BEEN CREATED"));
  }
  EXPECT_EQ(3072u, std::filesystem::file_size(dir / "srv/ROUTINES.DAT"));
  EXPECT_EQ(3072u, std::filesystem::file_size(dir / "srv/lib/MINE.DAT"));
  // A colon is legal in a host file name, so a drive that was not split off would show up as this
  // very file.
  EXPECT_FALSE(exists(dir / "C:ROUTINES.DAT"));
}

TEST(drive_map, an_unmapped_drive_is_an_invalid_pathname_and_makes_no_file) {
  scratch_dir dir;
  run_options options = in(dir);
  options.environment = {"TALVO_DRIVE_C="};
  const program_run run = run_program("libinit", "y\nC:ROUTINES.DAT\n", options);
  EXPECT_NE(std::string::npos, run.output.find("Invalid pathname"));
  EXPECT_EQ(std::string::npos, run.output.find("FILE HAS BEEN CREATED"));
  // An empty directory rules out a file under whatever name, including one with the drive still in
  // it.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

TEST(drive_map, cfgtalvo_opens_the_executable_through_the_drive) {
  scratch_dir dir;
  ASSERT_EQ(0, mkdir((dir / "talvo").c_str(), 0755));
  write_file(dir / "talvo/talvo.exe", test_executable());
  run_options options = in(dir);
  options.environment = {"TALVO_DRIVE_C=" + dir.path};
  const std::string enter_everywhere(11, '\n');
  // The upper-case path has to find talvo/talvo.exe, first through the drive and then without
  // regard to case.
  const program_run found = run_program("cfgtalvo", "C:\\TALVO\\TALVO.EXE\n" + enter_everywhere, options);
  EXPECT_NE(std::string::npos, found.output.find("The new configuration of TALVO is saved"));
  // Unmapped: not found, so the path question comes again.
  const program_run missing = run_program("cfgtalvo", "D:\\TALVO\\TALVO.EXE\n", options);
  const std::string question = "(for example";
  // The second search starts one past the first match, so it succeeds only if the question was
  // printed twice. If it was never printed, npos + 1 wraps to 0 and the search still returns npos,
  // which fails the check as it should.
  EXPECT_NE(std::string::npos, missing.output.find(question, missing.output.find(question) + 1));
  EXPECT_EQ(std::string::npos, missing.output.find("saved"));
}
