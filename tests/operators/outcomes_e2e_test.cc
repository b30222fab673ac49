// What a script reads of a run of the real programs: the exit status, 0
// only when the file was made, grown or saved, and one line on standard
// error naming the program, the file and the host's reason.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/fixtures/expected_database.h"
#include "tests/fixtures/test_executable.h"
#include "tests/support/byte_compare.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

using fixtures::executable::put_block;
using fixtures::executable::put_text;
using fixtures::executable::test_executable;

namespace fs = std::filesystem;

// A row prepares a folder through setup, runs one program there with input as its standard input,
// and gives the two things a script reads. Standard output is not part of the row and goes
// unchecked.
struct outcome_case {
  const char* name;
  const char* program;
  std::function<void(const scratch_dir&)> setup;
  std::string input;
  int exit_status;
  // An empty string demands silence on standard error, which is what the successful rows expect.
  std::string errors;  // standard error, whole
};

// Ten empty answers, one for each of cfgtalvo's editors, to follow the line that names the
// executable. The parentheses matter: with braces the string would hold just two characters, one
// with code 10 and a line feed.
const std::string all_enter(10, '\n');

}  // namespace

// The rows cover success, input that ends early or is refused, files of the wrong shape, and
// refusals by the host. In the libinit rows, a final "n" after a name that could not be made still
// reports why that name failed, but after a file that already exists it reports that no library
// was wanted.
TEST(outcomes, exit_status_and_reason_for_each_ending) {
  const auto database = [](const scratch_dir& d) {
    write_file(d / "database.dat", fixtures::expected_database::new_database(1));
  };
  const auto executable = [](const scratch_dir& d) { write_file(d / "TALVO.EXE", test_executable()); };
  const auto nothing = [](const scratch_dir&) {};
  // Builds a setup function for an executable of a chosen length. The length is captured by value
  // because the returned function runs later, when this call's parameter is gone.
  const auto executable_of = [](std::size_t length) {
    return [length](const scratch_dir& d) { write_file(d / "TALVO.EXE", test_executable(length)); };
  };
  const std::string no_executable = "cfgtalvo: standard input: no executable named; nothing changed\n";
  // Starts after the program's name so that all three programs can share it; the rows put the name
  // in front.
  const std::string input_ended = ": standard input: ended before the dialogue was done\n";
  const std::string no_library = "libinit: standard input: no new library file wanted\n";
  // The two cut executables follow from where the block starts: 27403 - 511 = 26892. A file of
  // 26910 bytes then holds 26910 - 26892 = 18 bytes of it, just enough for a three-character tag
  // at offset 15, so the tag is accepted and the missing rest is what gets reported.
  const outcome_case cases[] = {
      {"dbmake creates", "dbmake", nothing, "1\n", 0, ""},
      {"dbmake expands", "dbmake", database, "1\n", 0, ""},
      {"dbmake: empty answer", "dbmake", database, "\n", 1, "dbmake: standard input: no number of maps given\n"},
      {"dbmake: end of input", "dbmake", database, "", 1, "dbmake" + input_ended},
      {"dbmake: a trailing blank", "dbmake", database, "3 \n", 1,
       "dbmake: standard input: \"3 \" is not a number of maps (1 or more)\n"},
      {"dbmake: a negative count", "dbmake", nothing, "-3\n", 1,
       "dbmake: standard input: \"-3\" is not a number of maps (1 or more)\n"},
      {"dbmake: a word", "dbmake", nothing, "three\n", 1,
       "dbmake: standard input: \"three\" is not a number of maps (1 or more)\n"},
      {"dbmake: a control character, shown as cat -v shows it", "dbmake", nothing, "\x1b[D3\n", 1,
       "dbmake: standard input: \"^[[D3\" is not a number of maps (1 or more)\n"},
      {"dbmake: too many maps", "dbmake", database, "4096\n", 1,
       "dbmake: database.dat: no more than 4095 maps will fit in the file\n"},
      {"dbmake: part blocks", "dbmake",
       [](const scratch_dir& d) {
         write_file(d / "database.dat", {1, 2, 3});
       },
       "1\n", 1, "dbmake: database.dat: its length, 3 bytes, is not a whole number of 1024-byte blocks\n"},
      {"dbmake: no map block", "dbmake",
       [](const scratch_dir& d) { write_file(d / "database.dat", std::vector<std::uint8_t>(1024, 0)); }, "1\n", 1,
       "dbmake: database.dat: block 0 is not a map block\n"},
      // The length alone is refused; no earlier call's error stands in.
      {"dbmake: longer than 2 GiB", "dbmake",
       [](const scratch_dir& d) {
         const auto group = fixtures::expected_database::new_database(1);
         // Keeps the first block of a real database, so that the length is the one thing wrong
         // with the file.
         write_file(d / "database.dat", std::vector<std::uint8_t>(group.begin(), group.begin() + 1024));
         // Growing the file this way leaves a hole and does not write 2 GiB. The new length is
         // still a multiple of 1024, so the check for whole blocks cannot be what refuses it. A
         // failed ASSERT leaves just this setup function; the row's run would still follow.
         ASSERT_EQ(0, truncate((d / "database.dat").c_str(), 2147483648LL + 1024));
       },
       "1\n", 1, "dbmake: database.dat: longer than 2147483648 bytes, the most that 32-bit positions reach\n"},
      {"dbmake: a directory", "dbmake", [](const scratch_dir& d) { fs::create_directory(d / "database.dat"); }, "1\n",
       1, "dbmake: database.dat: Is a directory\n"},
      {"dbmake: read-only", "dbmake",
       [](const scratch_dir& d) {
         write_file(d / "database.dat", fixtures::expected_database::new_database(1));
         // The mode is changed after the contents are written, as the write itself needs
         // permission. The expected words are "Read-only file", not the host's usual "Permission
         // denied".
         chmod((d / "database.dat").c_str(), 0444);
       },
       "1\n", 1, "dbmake: database.dat: Read-only file\n"},
      {"dbmake: an answer past its field", "dbmake", database, std::string(64, '1') + "\n", 1,
       "dbmake: standard input: answer longer than the 63 characters this question takes\n"},
      {"cfgtalvo saves", "cfgtalvo", executable, "TALVO.EXE\n" + all_enter, 0, ""},
      {"cfgtalvo: empty path", "cfgtalvo", executable, "\n", 1, no_executable},
      {"cfgtalvo: end of input", "cfgtalvo", executable, "TALVO.EXE\n", 1, "cfgtalvo" + input_ended},
      {"cfgtalvo: missing file", "cfgtalvo", executable, "NOSUCH.EXE\n\n", 1,
       "cfgtalvo: NOSUCH.EXE: No such file or directory\n"},
      {"cfgtalvo: a file too short for the tag", "cfgtalvo",
       [](const scratch_dir& d) {
         write_file(d / "TALVO.EXE", {1, 2, 3});
       },
       "TALVO.EXE\n", 1, "cfgtalvo: TALVO.EXE: the file ends before the configuration block's version tag\n"},
      {"cfgtalvo: another version", "cfgtalvo",
       [](const scratch_dir& d) {
         // Starts from a good executable and changes just the tag, so the refusal can have no
         // other cause.
         std::vector<std::uint8_t> file = test_executable();
         put_text(file, 15, "5.3");
         write_file(d / "TALVO.EXE", file);
       },
       "TALVO.EXE\n", 1, "cfgtalvo: TALVO.EXE: version tag \"5.3\", not \"5.4\"\n"},
      {"cfgtalvo: the tag, then the end of the file", "cfgtalvo", executable_of(26910), "TALVO.EXE\n", 1,
       "cfgtalvo: TALVO.EXE: the file ends 18 bytes into the configuration block of 512\n"},
      {"cfgtalvo: one byte short of the block", "cfgtalvo", executable_of(27403), "TALVO.EXE\n", 1,
       "cfgtalvo: TALVO.EXE: the file ends 511 bytes into the configuration block of 512\n"},
      {"cfgtalvo: a pathname of one character at most", "cfgtalvo",
       [](const scratch_dir& d) {
         std::vector<std::uint8_t> file = test_executable();
         // With 2 stored here, the pathname question takes 1 character, as the expected message
         // says. The answer "ab" is therefore one character too long.
         put_block(file, 362, {2});
         write_file(d / "TALVO.EXE", file);
       },
       "TALVO.EXE\n\n\ny\nab\n", 1,
       "cfgtalvo: standard input: answer longer than the 1 character this question takes\n"},
      {"libinit creates", "libinit", nothing, "y\n\n", 0, ""},
      {"libinit: no", "libinit", nothing, "n\n", 1, no_library},
      {"libinit: end of input", "libinit", nothing, "y\n", 1, "libinit" + input_ended},
      {"libinit: exists", "libinit", [](const scratch_dir& d) { write_file(d / "ROUTINES.DAT", {1}); }, "y\n\nn\n", 1,
       no_library},
      {"libinit: no such directory", "libinit", nothing, "y\nnodir/lib.dat\nn\n", 1,
       "libinit: NODIR/LIB.DAT: No such file or directory\n"},
      {"libinit: a name MS-DOS refuses", "libinit", nothing, "y\na+b.dat\nn\n", 1,
       "libinit: A+B.DAT: invalid file name\n"},
  };
  for (const outcome_case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir dir;
    // The setup has to run before the program starts, in the same folder that the program is then
    // given.
    c.setup(dir);
    const program_run run = run_program(c.program, c.input, in(dir));
    EXPECT_EQ(c.exit_status, run.exit_code);
    EXPECT_EQ(c.errors, run.errors);
  }
}

// Linux refuses to open a file for writing while it is being executed, so the test needs a real
// program running under the name that cfgtalvo is told to edit.
TEST(outcomes, a_running_executable_is_refused_with_its_reason) {
  scratch_dir dir;
  fs::copy_file("/bin/sleep", dir / "TALVO.EXE");
  // The parent polls /proc until the child's image is the copied file, at most 100 times with 10
  // ms between, about a second in all. Without the wait, cfgtalvo could open the file before the
  // exec.
  const pid_t running = fork();
  if (running == 0) {
    execl((dir / "TALVO.EXE").c_str(), "TALVO.EXE", "30", static_cast<char*>(nullptr));
    // Reached only if the exec fails. _exit ends the child at once, so it does not run on through
    // the test as a second copy of the test program.
    _exit(127);
  }
  // Until the exec is done the file is not busy yet.
  for (int i = 0; i < 100 && fs::read_symlink("/proc/" + std::to_string(running) + "/exe") != dir / "TALVO.EXE"; ++i)
    usleep(10000);
  const program_run run = run_program("cfgtalvo", "TALVO.EXE\n\n", in(dir));
  // The child is ended and reaped before the results are checked, so it does not outlive the test
  // when a check fails. Its own limit is the 30 seconds it was told to sleep.
  kill(running, SIGKILL);
  waitpid(running, nullptr, 0);
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ("cfgtalvo: TALVO.EXE: Text file busy\n", run.errors);
}

// A cut path used to name, open and edit another executable than the one
// meant: the 39 characters the answer holds.
TEST(outcomes, an_over_long_path_never_edits_the_file_its_first_39_characters_name) {
  scratch_dir dir;
  // 39 + 23 = 62 characters, of which the first 39 are by themselves the name of the other file.
  const std::string meant = std::string(39, 'A') + std::string(23, 'B');
  // Both files are there and valid, so a cut name would open without complaint, and the Enters
  // that follow would carry the dialogue through to a save.
  write_file(dir / std::string(39, 'A'), test_executable());
  write_file(dir / meant, test_executable());
  const program_run run = run_program("cfgtalvo", meant + "\n" + all_enter, in(dir));
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ(std::string::npos, run.output.find("is saved"));
  EXPECT_EQ("cfgtalvo: standard input: answer longer than the 39 characters this question takes\n", run.errors);
  // Both files are compared whole, since even a save with no answer changed may alter a byte of
  // the executable.
  EXPECT_TRUE(same_bytes(test_executable(), *read_file(dir / std::string(39, 'A'))));
  EXPECT_TRUE(same_bytes(test_executable(), *read_file(dir / meant)));
}
