// Names as an operator types them: MS-DOS's rules judge the name being
// created or looked up, never the host's directories above it, and
// talvoinfo's operands are host paths, read as they stand.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures/expected_database.h"
#include "tests/fixtures/test_executable.h"
#include "tests/support/byte_compare.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

using fixtures::executable::test_executable;

namespace fs = std::filesystem;

// Ten empty lines, enough to accept what cfgtalvo offers at every question after the path.
const std::string all_enter(10, '\n');
constexpr std::size_t library_bytes = 3072;

program_run run_in(const scratch_dir& dir, const char* program, const std::string& input,
                   std::vector<std::string> arguments = {}) {
  run_options options = in(dir);
  options.arguments = std::move(arguments);
  return run_program(program, input, options);
}

// The count does not descend: a directory is one entry, whatever it holds.
std::size_t entries(const scratch_dir& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()));
}

}  // namespace

TEST(names, the_characters_ms_dos_refuses_are_refused_in_the_name_alone) {
  for (const char c : std::string("+,;=[]")) {
    // The same odd name, a+b for the first character, serves both as a directory and inside a file
    // name, so the two places are judged on equal terms.
    const std::string odd = std::string("a") + c + "b";
    SCOPED_TRACE(odd);
    scratch_dir dir;
    fs::create_directory(dir / odd);
    // The / binds tighter than the +, so this is the path of the odd directory with /database.dat
    // appended.
    write_file(dir / odd + "/database.dat", fixtures::expected_database::new_database(1));
    write_file(dir / ("db" + odd + ".dat"), fixtures::expected_database::new_database(1));
    write_file(dir / odd + "/TALVO.EXE", test_executable());

    // talvoinfo: host paths, in a directory or in the name.
    EXPECT_EQ(0, run_in(dir, "talvoinfo", "", {dir / odd + "/database.dat"}).exit_code);
    EXPECT_EQ(0, run_in(dir, "talvoinfo", "", {"db" + odd + ".dat"}).exit_code);

    // In a directory above the name: the host's.
    const program_run saved = run_in(dir, "cfgtalvo", odd + "/TALVO.EXE\n" + all_enter);
    EXPECT_EQ(0, saved.exit_code) << saved.errors;
    // The name is upper-cased to LIB.DAT, while the directory part is used as typed.
    const program_run created = run_in(dir, "libinit", "y\n" + odd + "/lib.dat\n");
    EXPECT_EQ(0, created.exit_code) << created.errors;
    // A missing file counts as zero bytes, so it fails the comparison instead of dereferencing an
    // empty optional.
    EXPECT_EQ(library_bytes, read_file(dir / odd + "/LIB.DAT").value_or(std::vector<std::uint8_t>{}).size());

    // In the name: refused, and nothing made.
    const program_run refused = run_in(dir, "libinit", "y\nlib" + odd + ".dat\nn\n");
    EXPECT_EQ(1, refused.exit_code);
    EXPECT_NE(std::string::npos, refused.output.find("Invalid pathname"));
    EXPECT_EQ("libinit: LIBA" + std::string(1, c) + "B.DAT: invalid file name\n", refused.errors);
    EXPECT_EQ(2u, entries(dir));  // the directory and the database beside it
  }
}

TEST(names, trailing_dots_and_blanks_go_and_names_of_nothing_or_devices_are_refused) {
  // An empty made selects the refusal branch below, and reason is read only there. Dots and blanks
  // are dropped from the end in any mixture: lib.dat. . loses a dot, a blank and a dot. An
  // extension does not stop a name from being a device's, as con.dat and Com4.x show.
  const struct {
    std::string typed;
    std::string made;  // empty: refused
    std::string reason;
  } cases[] = {
      {"lib.dat ", "LIB.DAT", ""},
      {"lib.", "LIB", ""},
      {"lib.dat. .", "LIB.DAT", ""},
      {" ", "", "invalid file name"},
      {"   ", "", "invalid file name"},
      {"...", "", "invalid file name"},
      {"nul", "", "names a device (CON, PRN, AUX, NUL, COM1-COM4, LPT1-LPT3), not a file"},
      {"con.dat", "", "names a device (CON, PRN, AUX, NUL, COM1-COM4, LPT1-LPT3), not a file"},
      {"lpt1.", "", "names a device (CON, PRN, AUX, NUL, COM1-COM4, LPT1-LPT3), not a file"},
      {"Com4.x", "", "names a device (CON, PRN, AUX, NUL, COM1-COM4, LPT1-LPT3), not a file"},
  };
  for (const auto& c : cases) {
    // The brackets make trailing blanks visible in a failure message.
    SCOPED_TRACE("[" + c.typed + "]");
    scratch_dir dir;
    // The last answer is needed only after a refusal; a run that creates its file ends without
    // asking again.
    const program_run run = run_in(dir, "libinit", "y\n" + c.typed + "\nn\n");
    if (c.made.empty()) {
      EXPECT_EQ(1, run.exit_code);
      EXPECT_NE(std::string::npos, run.output.find("Invalid pathname"));
      // The message shows the name upper-cased but otherwise as typed, with its trailing dots and
      // blanks: lpt1. is reported as LPT1. with the dot.
      std::string upper = c.typed;
      // The cast to unsigned char is needed because toupper is undefined for negative values other
      // than EOF.
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      EXPECT_EQ("libinit: " + upper + ": " + c.reason + "\n", run.errors);
      EXPECT_EQ(0u, entries(dir));
    } else {
      EXPECT_EQ(0, run.exit_code) << run.errors;
      EXPECT_EQ(library_bytes, read_file(dir / c.made).value_or(std::vector<std::uint8_t>{}).size());
      EXPECT_EQ(1u, entries(dir));
    }
  }
  // Trailing dots go when an existing file is looked up as well, not just when one is created.
  scratch_dir dir;
  write_file(dir / "TALVO.EXE", test_executable());
  EXPECT_EQ(0, run_in(dir, "cfgtalvo", "TALVO.EXE.\n" + all_enter).exit_code);
}

TEST(names, an_exact_case_wins_and_two_other_cases_are_refused_by_name) {
  scratch_dir dir;
  write_file(dir / "talvo.exe", test_executable());
  write_file(dir / "TALVO.EXE", test_executable());
  // One changed answer and nine empty ones make ten, the same number as all_enter, so the edit
  // goes through to the save.
  const std::string new_size = "40000\n" + std::string(9, '\n');

  // This spelling equals neither file name exactly, so there is no exact match to prefer and both
  // files must stay as they were.
  const program_run ambiguous = run_in(dir, "cfgtalvo", "Talvo.exe\n\n");
  EXPECT_EQ(1, ambiguous.exit_code);
  EXPECT_EQ("cfgtalvo: Talvo.exe: more than one name matches without regard to case: TALVO.EXE, talvo.exe\n",
            ambiguous.errors);
  EXPECT_TRUE(same_bytes(test_executable(), *read_file(dir / "talvo.exe")));
  EXPECT_TRUE(same_bytes(test_executable(), *read_file(dir / "TALVO.EXE")));

  for (const std::string name : {"talvo.exe", "TALVO.EXE"}) {
    SCOPED_TRACE(name);
    // The other file is read anew in each pass: in the second one talvo.exe already holds the edit
    // from the first, so comparing it with the fixture would fail.
    const std::vector<std::uint8_t> other_before = *read_file(dir / (name == "talvo.exe" ? "TALVO.EXE" : "talvo.exe"));
    EXPECT_EQ(0, run_in(dir, "cfgtalvo", name + "\n" + new_size).exit_code);
    EXPECT_FALSE(same_bytes(test_executable(), *read_file(dir / name)));  // this one was edited
    EXPECT_TRUE(same_bytes(other_before, *read_file(dir / (name == "talvo.exe" ? "TALVO.EXE" : "talvo.exe"))));
  }
}

TEST(names, talvoinfo_reads_its_operands_as_host_paths) {
  scratch_dir dir;
  write_file(dir / "C:X", fixtures::expected_database::new_database(1));   // no drive: a name
  write_file(dir / "lib.", fixtures::expected_database::new_database(1));  // kept as it stands
  EXPECT_EQ(0, run_in(dir, "talvoinfo", "", {"C:X", "lib."}).exit_code);
  // Only lib. exists, so LIB. must not be found: talvoinfo does not fold case. Two bad operands
  // also show that the first failure does not keep the second from being reported.
  const program_run missing = run_in(dir, "talvoinfo", "", {"LIB.", "a\nb"});
  EXPECT_EQ(2, missing.exit_code);
  // A newline in a name stays inside its one line, as cat -v shows it.
  EXPECT_EQ("talvoinfo: LIB.: No such file or directory\ntalvoinfo: a^Jb: No such file or directory\n", missing.errors);
}
