// A transcript or report that never reached standard output is no success:
// each program, on a full device, exits with its failure status and says
// why on standard error, while its file is made exactly as it would be.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/fixtures/expected_database.h"
#include "tests/fixtures/test_executable.h"
#include "tests/support/byte_compare.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

using fixtures::executable::block_at;
using fixtures::executable::stored_path_end;
using fixtures::executable::test_executable;

// One program appears in several cases, so name labels the case and program says what to run. The
// setup puts files in the scratch directory before the run, and the check looks at them after it.
struct lost_output_case {
  const char* name;
  const char* program;
  std::vector<std::string> arguments;
  std::function<void(const scratch_dir&)> setup;
  std::string input;
  int exit_status;
  std::function<void(const scratch_dir&)> check;  // the file, made as ever
};

// Stands in as the setup of a case that needs no file beforehand, or as the check of one that has
// no file to compare.
void nothing(const scratch_dir&) {}

}  // namespace

TEST(lost_output, a_full_standard_output_is_a_failure_with_its_reason) {
  // The first two lambdas are setups and the three after them are checks; the table pairs them
  // with the programs.
  const auto database = [](const scratch_dir& d) {
    write_file(d / "database.dat", fixtures::expected_database::new_database(1));
  };
  const auto executable = [](const scratch_dir& d) { write_file(d / "TALVO.EXE", test_executable()); };
  const auto database_made = [](const scratch_dir& d) {
    EXPECT_TRUE(same_bytes(fixtures::expected_database::new_database(1), *read_file(d / "database.dat")));
  };
  const auto library_made = [](const scratch_dir& d) { EXPECT_EQ(3072u, read_file(d / "ROUTINES.DAT")->size()); };
  const auto executable_saved = [](const scratch_dir& d) {
    std::vector<std::uint8_t> saved = test_executable();
    saved[block_at + stored_path_end] = 0;  // the one change Enter at every question makes
    // Comparing the whole image shows that the save was completed although its transcript was
    // lost, and that no other byte moved.
    EXPECT_TRUE(same_bytes(saved, *read_file(d / "TALVO.EXE")));
  };
  // The failure status is each program's own: 2 for talvoinfo, 1 for the other three. The input 1
  // to dbmake asks for one map, which is why its file is compared with new_database(1).
  const lost_output_case cases[] = {
      {"dbmake --help", "dbmake", {"--help"}, nothing, "", 1, nothing},
      {"dbmake --version", "dbmake", {"--version"}, nothing, "", 1, nothing},
      {"dbmake creates", "dbmake", {}, nothing, "1\n", 1, database_made},
      {"cfgtalvo --help", "cfgtalvo", {"--help"}, nothing, "", 1, nothing},
      {"cfgtalvo --version", "cfgtalvo", {"-V"}, nothing, "", 1, nothing},
      {"cfgtalvo saves", "cfgtalvo", {}, executable, "TALVO.EXE\n" + std::string(10, '\n'), 1, executable_saved},
      {"libinit --help", "libinit", {"-h"}, nothing, "", 1, nothing},
      {"libinit creates", "libinit", {}, nothing, "y\n\n", 1, library_made},
      {"talvoinfo --help", "talvoinfo", {"--help"}, nothing, "", 2, nothing},
      {"talvoinfo --version", "talvoinfo", {"--version"}, nothing, "", 2, nothing},
      {"talvoinfo, a sound file", "talvoinfo", {"database.dat"}, database, "", 2, nothing},
      {"talvoinfo --json", "talvoinfo", {"--json", "database.dat"}, database, "", 2, nothing},
  };
  for (const lost_output_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own directory, so a database or library made by an earlier one cannot turn
    // a creation into something else.
    scratch_dir dir;
    c.setup(dir);
    run_options options = in(dir);
    // On Linux each write to /dev/full fails with ENOSPC, whose message is the text expected
    // below.
    options.output_to = "/dev/full";
    options.arguments = c.arguments;
    const program_run run = run_program(c.program, c.input, options);
    EXPECT_EQ(c.exit_status, run.exit_code);
    // The comparison is exact, so the reason must be given once, on one line, with nothing else on
    // standard error.
    EXPECT_EQ(std::string(c.program) + ": standard output: No space left on device\n", run.errors);
    c.check(dir);
  }
}
