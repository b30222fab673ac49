/*
 * Checks path resolution against real files in scratch directories, with drive letters mapped by
 * setting environment variables. The tables pair a typed path with the host path or the reason
 * expected, and each case is traced by its typed path so that a failure names it. The variables
 * belong to the whole process, so a test that sets one unsets it at its end, or later tests would
 * see the mapping.
 */
#include "dos/path_posix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "tests/support/scratch_dir.h"

// Needs a case-sensitive file system: Exact.txt and EXACT.TXT must be two files. Typed as
// "exact.txt", neither is an exact match, and EXACT.TXT wins because 'X' sorts before 'x' in the
// second byte.
TEST(resolve_dos_path, matches_each_part_without_regard_to_case) {
  scratch_dir dir;
  ASSERT_EQ(0, mkdir((dir / "sub").c_str(), 0755));
  write_file(dir / "sub/lib.dat", {});
  write_file(dir / "Exact.txt", {});
  write_file(dir / "EXACT.TXT", {});
  write_file(dir / "zoo.dat", {});
  write_file(dir / "ZEBRA.Z", {});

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
      {dir.path + "/a b.dat", dir.path + "/a b.dat"},  // a blank inside a name is allowed
      {dir.path + "/ZOO.DAT", dir.path + "/zoo.dat"},  // the last letter folds too
      {dir.path + "/zebra.z", dir.path + "/ZEBRA.Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const resolved_path resolved = resolve_dos_path(c.typed);
    EXPECT_EQ(dos_error::none, resolved.error);
    EXPECT_EQ(c.host, resolved.path);
  }
}

TEST(resolve_dos_path, takes_a_drive_letter_for_its_folder) {
  scratch_dir dir;
  ASSERT_EQ(0, mkdir((dir / "talvo").c_str(), 0755));
  write_file(dir / "talvo/talvo.exe", {});
  setenv("TALVO_DRIVE_C", dir.path.c_str(), 1);
  // D: stands for the same folder as C:, so the two differ only in the slash at the end; setenv
  // copies the value, so the temporary string may go.
  setenv("TALVO_DRIVE_D", (dir.path + "/").c_str(), 1);
  const struct {
    std::string typed;
    std::string host;
  } cases[] = {
      {"C:\\TALVO\\TALVO.EXE", dir.path + "/talvo/talvo.exe"},
      {"c:/talvo/Talvo.exe", dir.path + "/talvo/talvo.exe"},
      {"C:TALVO\\TALVO.EXE", dir.path + "/talvo/talvo.exe"},  // drive-relative: from the folder's top
      {"C:ROUTINES.DAT", dir.path + "/ROUTINES.DAT"},
      {"C:", dir.path},
      {"D:\\TALVO", dir.path + "/talvo"},  // a folder given with its trailing slash
      {"D:NEW.DAT", dir.path + "/NEW.DAT"},
      {"1:X", "1:X"},  // no drive letter: a name as typed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const resolved_path resolved = resolve_dos_path(c.typed);
    EXPECT_EQ(dos_error::none, resolved.error);
    EXPECT_EQ(c.host, resolved.path);
  }
  unsetenv("TALVO_DRIVE_C");
  unsetenv("TALVO_DRIVE_D");
}

TEST(resolve_dos_path, refuses_a_drive_without_a_folder) {
  // Unset first, so that a mapping in the environment the tests run in cannot change the result.
  unsetenv("TALVO_DRIVE_Q");
  setenv("TALVO_DRIVE_E", "", 1);  // set empty: no folder either
  for (const auto& [typed, reason] : {
           std::pair{"Q:\\TALVO.EXE", "drive Q: is not mapped (set TALVO_DRIVE_Q)"},
           std::pair{"q:routines.dat", "drive Q: is not mapped (set TALVO_DRIVE_Q)"},
           std::pair{"E:X", "drive E: is not mapped (set TALVO_DRIVE_E)"},
       }) {
    SCOPED_TRACE(typed);
    const resolved_path resolved = resolve_dos_path(typed);
    EXPECT_EQ(dos_error::path_not_found, resolved.error);
    // The reason carries the drive in upper case even when it was typed as "q:".
    EXPECT_EQ(reason, resolved.reason);
  }
  unsetenv("TALVO_DRIVE_E");
}

TEST(resolve_dos_path, refuses_names_ms_dos_refuses) {
  scratch_dir dir;
  // C: has to be mapped here, or "C:BAD*.DAT" would be refused for its drive before its name is
  // looked at.
  setenv("TALVO_DRIVE_C", dir.path.c_str(), 1);
  for (const std::string typed : {"A*.DAT", "A?.DAT", "<x", "x>", "a|b", "\"q\"", "a+b", "a,b", "a=b", "a;b", "[x]",
                                  "x]", "   ", "sub\\  \\x.dat", "a\tb", "x\x1f", "C:BAD*.DAT", "sub*/x.dat"}) {
    SCOPED_TRACE(typed);
    const resolved_path resolved = resolve_dos_path(typed);
    EXPECT_EQ(dos_error::path_not_found, resolved.error);
    EXPECT_EQ("invalid file name", resolved.reason);
  }
  // Only the typed parts count, not the folder a drive stands for.
  setenv("TALVO_DRIVE_C", (dir.path + "/odd+name").c_str(), 1);
  // The folder odd+name is never created: parts that match nothing are kept as given, which is no
  // error.
  EXPECT_EQ(dos_error::none, resolve_dos_path("C:\\X.DAT").error);
  unsetenv("TALVO_DRIVE_C");
}

// Both results rely on what is on disk: an entry X in the parent directory, without an x, would
// turn the second into "../X".
TEST(resolve_dos_path, resolves_relative_names_in_the_working_directory) {
  EXPECT_EQ("no-such-file.dat", resolve_dos_path("no-such-file.dat").path);
  EXPECT_EQ("../x", resolve_dos_path("..\\x").path);
}

TEST(parent_directory_exists, tells_a_missing_directory) {
  scratch_dir dir;
  EXPECT_TRUE(parent_directory_exists(dir / "missing.dat"));
  EXPECT_FALSE(parent_directory_exists(dir / "missing/x.dat"));
  // A name without a slash is answered without asking the file system.
  EXPECT_TRUE(parent_directory_exists("x.dat"));
}
