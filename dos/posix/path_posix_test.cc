/*
 * Checks path resolution against real entries in scratch directories, comparing the whole
 * resulting path or reason as text. The cases need a host file system that tells upper from lower
 * case, since some put two spellings of one name side by side. Drives are set through the
 * process's environment, which later tests share, so each test that sets a variable unsets it at
 * its end.
 */
#include "dos/posix/path_posix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "tests/support/scratch_dir.h"

TEST(resolve_dos_path, matches_each_part_without_regard_to_case) {
  scratch_dir dir;
  ASSERT_EQ(0, mkdir((dir / "sub").c_str(), 0755));
  write_file(dir / "sub/lib.dat", {});
  write_file(dir / "Exact.txt", {});
  write_file(dir / "EXACT.TXT", {});
  // These two names test the end of the alphabet in both directions: a lower-case z on disk typed
  // as Z, and the reverse. A fold whose range stopped short of z would miss them.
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
  // The same folder as C, but ending in a slash: joining it to \TALVO must still give a single
  // slash between the two.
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
  unsetenv("TALVO_DRIVE_Q");
  // Q has no variable at all, while E has an empty one, so the two halves of the check in
  // resolve_dos_path are both exercised. The refusal comes before any directory is read, which is
  // why no scratch directory is needed.
  setenv("TALVO_DRIVE_E", "", 1);  // set empty: no folder either
  for (const auto& [typed, reason] : {
           std::pair{"Q:\\TALVO.EXE", "drive Q: is not mapped (set TALVO_DRIVE_Q)"},
           std::pair{"q:routines.dat", "drive Q: is not mapped (set TALVO_DRIVE_Q)"},
           std::pair{"E:X", "drive E: is not mapped (set TALVO_DRIVE_E)"},
       }) {
    SCOPED_TRACE(typed);
    const resolved_path resolved = resolve_dos_path(typed);
    EXPECT_EQ(dos_error::path_not_found, resolved.error);
    EXPECT_EQ(reason, resolved.reason);
  }
  unsetenv("TALVO_DRIVE_E");
}

TEST(resolve_dos_path, refuses_a_part_that_matches_only_without_case_and_more_than_once) {
  scratch_dir dir;
  write_file(dir / "Exact.txt", {});
  write_file(dir / "EXACT.TXT", {});
  ASSERT_EQ(0, mkdir((dir / "Sub").c_str(), 0755));
  ASSERT_EQ(0, mkdir((dir / "SUB").c_str(), 0755));
  // The first name is ambiguous in its last part, the second in a directory above it. For the
  // second, the refusal comes at sub, before x.dat is looked for, so it does not matter that no
  // x.dat exists.
  for (const std::string& typed : {dir.path + "/exact.txt", dir.path + "/sub/x.dat"}) {
    SCOPED_TRACE(typed);
    const resolved_path resolved = resolve_dos_path(typed);
    EXPECT_EQ(dos_error::path_not_found, resolved.error);
    // The candidates come in byte order, where capitals sort before small letters: EXACT.TXT and
    // Exact.txt first differ at X against x, and X is the lower byte.
    const std::string candidates = typed.ends_with("txt") ? "EXACT.TXT, Exact.txt" : "SUB, Sub";
    EXPECT_EQ("more than one name matches without regard to case: " + candidates, resolved.reason);
  }
  EXPECT_EQ(dir.path + "/Exact.txt", resolve_dos_path(dir.path + "/Exact.txt").path);  // an exact match wins
}

TEST(resolve_dos_path, judges_the_name_alone_by_ms_dos_rules) {
  scratch_dir dir;
  setenv("TALVO_DRIVE_C", dir.path.c_str(), 1);
  // None of these files exists, and none needs to: the name is judged before the walk begins. A
  // digit before the colon makes no drive, so 1:X is refused as a name and not as an unmapped
  // drive. A last part of blanks alone is refused too, though the same blanks pass as a directory
  // further down.
  for (const std::string typed :
       {"A*.DAT", "A?.DAT", "<x",  "x>", "a|b", "\"q\"", "a+b",     "a,b",  "a=b",   "a;b",       "[x]",
        "x]",     "1:X",    "   ", " ",  "...", ". .",   "sub\\  ", "a\tb", "x\x1f", "C:BAD*.DAT"}) {
    SCOPED_TRACE(typed);
    const resolved_path resolved = resolve_dos_path(typed);
    EXPECT_EQ(dos_error::path_not_found, resolved.error);
    EXPECT_EQ("invalid file name", resolved.reason);
  }
  // An extension, trailing blanks or a directory or drive in front do not turn a device name into
  // a file name; in CON .TXT even the blank before the dot makes no difference.
  for (const std::string typed :
       {"NUL", "con", "Aux.dat", "PRN.", "COM1", "com4.x", "LPT1", "LPT3.DAT  ", "C:\\NUL", "sub/CON .TXT"}) {
    SCOPED_TRACE(typed);
    const resolved_path resolved = resolve_dos_path(typed);
    EXPECT_EQ(dos_error::path_not_found, resolved.error);
    EXPECT_EQ("names a device (CON, PRN, AUX, NUL, COM1-COM4, LPT1-LPT3), not a file", resolved.reason);
  }
  // Trailing dots and blanks go; the directories above the name are the
  // host's, whatever their names; and COM5, LPT4 or CONS are plain names.
  for (const auto& [typed, host] : {
           // The relative names here are looked up in the working directory, so the expected
           // spellings hold only while nothing there matches them in another case. An entry called
           // lib, for example, would turn the first result into lib.
           std::pair{std::string("LIB."), std::string("LIB")},
           std::pair{std::string("LIB.DAT "), std::string("LIB.DAT")},
           std::pair{std::string("TALVO.EXE. . "), std::string("TALVO.EXE")},
           std::pair{std::string("a+b/[1]/x;y/LIB.DAT"), std::string("a+b/[1]/x;y/LIB.DAT")},
           std::pair{std::string("sub\\  \\x.dat"), std::string("sub/  /x.dat")},
           std::pair{std::string(".."), std::string("..")},
           std::pair{std::string("COM5"), std::string("COM5")},
           std::pair{std::string("LPT4.DAT"), std::string("LPT4.DAT")},
           std::pair{std::string("CONS"), std::string("CONS")},
       }) {
    SCOPED_TRACE(typed);
    const resolved_path resolved = resolve_dos_path(typed);
    EXPECT_EQ(dos_error::none, resolved.error);
    EXPECT_EQ(host, resolved.path);
  }
  // Only the typed parts count, not the folder a drive stands for.
  setenv("TALVO_DRIVE_C", (dir.path + "/odd+name").c_str(), 1);
  // The folder odd+name was never made, and that is no refusal either: its part matches nothing
  // and is kept as it stands.
  EXPECT_EQ(dos_error::none, resolve_dos_path("C:\\X.DAT").error);
  unsetenv("TALVO_DRIVE_C");
}

TEST(resolve_dos_path, resolves_relative_names_in_the_working_directory) {
  // A bare name comes back bare, with no ./ put in front, because joining to an empty directory
  // adds no separator.
  EXPECT_EQ("no-such-file.dat", resolve_dos_path("no-such-file.dat").path);
  EXPECT_EQ("../x", resolve_dos_path("..\\x").path);
}

TEST(parent_directory_exists, tells_a_missing_directory) {
  scratch_dir dir;
  EXPECT_TRUE(parent_directory_exists(dir / "missing.dat"));
  EXPECT_FALSE(parent_directory_exists(dir / "missing/x.dat"));
  // With no slash in the path the answer is true without asking the file system, as the working
  // directory is meant.
  EXPECT_TRUE(parent_directory_exists("x.dat"));
}
