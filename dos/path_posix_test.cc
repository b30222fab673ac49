#include "dos/path_posix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/scratch_dir.h"

TEST(resolve_dos_path, matches_each_part_without_regard_to_case) {
  scratch_dir dir;
  ASSERT_EQ(0, mkdir((dir / "sub").c_str(), 0755));
  write_file(dir / "sub/lib.dat", {});
  write_file(dir / "Exact.txt", {});
  write_file(dir / "EXACT.TXT", {});

  const struct {
    std::string typed;
    std::string host;
  } cases[] = {
      {dir.path + "/SUB/LIB.DAT", dir.path + "/sub/lib.dat"},
      {dir.path + "\\SUB\\LIB.DAT", dir.path + "/sub/lib.dat"},
      {dir.path + "/sub\\Lib.Dat", dir.path + "/sub/lib.dat"},
      {dir.path + "//sub//lib.dat", dir.path + "/sub/lib.dat"},
      {dir.path + "/EXACT.TXT", dir.path + "/EXACT.TXT"},      // an exact match first
      {dir.path + "/exact.txt", dir.path + "/EXACT.TXT"},      // else the smallest match
      {dir.path + "/SUB/NEW.DAT", dir.path + "/sub/NEW.DAT"},  // a new name as typed
      {dir.path + "/NONE/LIB.DAT", dir.path + "/NONE/LIB.DAT"},
      {"C:\\TALVO\\TALVO.EXE", "C:/TALVO/TALVO.EXE"},  // drives are not mapped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(c.host, resolve_dos_path(c.typed));
  }
}

TEST(resolve_dos_path, resolves_relative_names_in_the_working_directory) {
  EXPECT_EQ("no-such-file.dat", resolve_dos_path("no-such-file.dat"));
  EXPECT_EQ("../x", resolve_dos_path("..\\x"));
}

TEST(parent_directory_exists, tells_a_missing_directory) {
  scratch_dir dir;
  EXPECT_TRUE(parent_directory_exists(dir / "missing.dat"));
  EXPECT_FALSE(parent_directory_exists(dir / "missing/x.dat"));
  EXPECT_TRUE(parent_directory_exists("x.dat"));
}
