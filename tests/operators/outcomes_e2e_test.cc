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

#include "cfgtalvo/test_executable.h"
#include "dbmake/expected_database.h"
#include "tests/support/byte_compare.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

struct outcome_case {
  const char* name;
  const char* program;
  std::function<void(const scratch_dir&)> setup;
  std::string input;
  int exit_status;
  std::string errors;  // standard error, whole
};

const std::string all_enter(10, '\n');

}  // namespace

TEST(outcomes, exit_status_and_reason_for_each_ending) {
  const auto database = [](const scratch_dir& d) {
    write_file(d / "database.dat", expected_database::new_database(1));
  };
  const auto executable = [](const scratch_dir& d) { write_file(d / "TALVO.EXE", test_executable()); };
  const outcome_case cases[] = {
      {"dbmake creates", "dbmake", [](const scratch_dir&) {}, "1\n", 0, ""},
      {"dbmake expands", "dbmake", database, "1\n", 0, ""},
      {"dbmake: empty answer", "dbmake", database, "\n", 1, ""},
      {"dbmake: a directory", "dbmake", [](const scratch_dir& d) { fs::create_directory(d / "database.dat"); }, "1\n",
       1, "dbmake: database.dat: Is a directory\n"},
      {"dbmake: read-only", "dbmake",
       [](const scratch_dir& d) {
         write_file(d / "database.dat", expected_database::new_database(1));
         chmod((d / "database.dat").c_str(), 0444);
       },
       "1\n", 1, "dbmake: database.dat: Read-only file\n"},
      {"dbmake: an answer past its field", "dbmake", database, std::string(64, '1') + "\n", 1,
       "dbmake: standard input: answer longer than the 63 characters this question takes\n"},
      {"cfgtalvo saves", "cfgtalvo", executable, "TALVO.EXE\n" + all_enter, 0, ""},
      {"cfgtalvo: empty path", "cfgtalvo", executable, "\n", 1, ""},
      {"cfgtalvo: end of input", "cfgtalvo", executable, "TALVO.EXE\n", 1, ""},
      {"cfgtalvo: missing file", "cfgtalvo", executable, "NOSUCH.EXE\n\n", 1,
       "cfgtalvo: NOSUCH.EXE: No such file or directory\n"},
      {"cfgtalvo: incompatible", "cfgtalvo",
       [](const scratch_dir& d) {
         write_file(d / "TALVO.EXE", {1, 2, 3});
       },
       "TALVO.EXE\n", 1, ""},
      {"libinit creates", "libinit", [](const scratch_dir&) {}, "y\n\n", 0, ""},
      {"libinit: no", "libinit", [](const scratch_dir&) {}, "n\n", 1, ""},
      {"libinit: exists", "libinit", [](const scratch_dir& d) { write_file(d / "ROUTINES.DAT", {1}); }, "y\n\nn\n", 1,
       ""},
      {"libinit: no such directory", "libinit", [](const scratch_dir&) {}, "y\nnodir/lib.dat\nn\n", 1,
       "libinit: NODIR/LIB.DAT: No such file or directory\n"},
      {"libinit: a name MS-DOS refuses", "libinit", [](const scratch_dir&) {}, "y\na+b.dat\nn\n", 1,
       "libinit: A+B.DAT: invalid file name\n"},
  };
  for (const outcome_case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir dir;
    c.setup(dir);
    const program_run run = run_program(c.program, c.input, in(dir));
    EXPECT_EQ(c.exit_status, run.exit_code);
    EXPECT_EQ(c.errors, run.errors);
  }
}

TEST(outcomes, a_running_executable_is_refused_with_its_reason) {
  scratch_dir dir;
  fs::copy_file("/bin/sleep", dir / "TALVO.EXE");
  const pid_t running = fork();
  if (running == 0) {
    execl((dir / "TALVO.EXE").c_str(), "TALVO.EXE", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Until the exec is done the file is not busy yet.
  for (int i = 0; i < 100 && fs::read_symlink("/proc/" + std::to_string(running) + "/exe") != dir / "TALVO.EXE"; ++i)
    usleep(10000);
  const program_run run = run_program("cfgtalvo", "TALVO.EXE\n\n", in(dir));
  kill(running, SIGKILL);
  waitpid(running, nullptr, 0);
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ("cfgtalvo: TALVO.EXE: Text file busy\n", run.errors);
}

// A cut path used to name, open and edit another executable than the one
// meant: the 39 characters the answer holds.
TEST(outcomes, an_over_long_path_never_edits_the_file_its_first_39_characters_name) {
  scratch_dir dir;
  const std::string meant = std::string(39, 'A') + std::string(23, 'B');
  write_file(dir / std::string(39, 'A'), test_executable());
  write_file(dir / meant, test_executable());
  const program_run run = run_program("cfgtalvo", meant + "\n" + all_enter, in(dir));
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ(std::string::npos, run.output.find("is saved"));
  EXPECT_EQ("cfgtalvo: standard input: answer longer than the 39 characters this question takes\n", run.errors);
  EXPECT_TRUE(same_bytes(test_executable(), *read_file(dir / std::string(39, 'A'))));
  EXPECT_TRUE(same_bytes(test_executable(), *read_file(dir / meant)));
}
