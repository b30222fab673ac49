// --help and --version on the real programs: an answer on standard output,
// status 0, and no file touched. (The options of each program, and the
// usage errors, are tests/operators/options_e2e_test.cc's.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dbmake/usage.h"
#include "libinit/usage.h"
#include "tests/support/byte_compare.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

using namespace dbmake;
using namespace libinit;

namespace {

// The usage text is viewed, not copied. The answers are there to be ignored: were an option to
// fall through to the dialogue, they would leave a file in the scratch directory and the test
// would see it.
struct program_case {
  std::string name;
  std::string_view usage;
  std::string answers;  // a whole dialogue that would write a file
};

// The table is built on the first call and lives until the program ends, so both tests can hold
// references into it.
const std::vector<program_case>& programs() {
  static const std::vector<program_case> cases{
      {"dbmake", dbmake_usage, "1\n"},
      {"libinit", libinit_usage, "y\n\n"},
  };
  return cases;
}

// On POSIX a path converts to std::string by itself, which is what lets push_back take filename()
// directly.
std::vector<std::string> entries(const scratch_dir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) names.push_back(entry.path().filename());
  return names;
}

program_run run_with(const program_case& program, const scratch_dir& dir, std::vector<std::string> arguments) {
  run_options options = in(dir);
  options.arguments = std::move(arguments);
  return run_program(program.name, program.answers, options);
}

}  // namespace

TEST(command_line, help_and_version_answer_and_touch_no_file) {
  for (const program_case& program : programs()) {
    const std::string version_line = program.name + " (TALVO file utilities) " + TALVO_VERSION + "\n";
    // A braced list in a range-for needs one element type, so the usage view is made a std::string
    // to match version_line: all four are pairs of const char* and std::string.
    for (const auto& [option, expected] :
         {std::pair{"--help", std::string(program.usage)}, std::pair{"-h", std::string(program.usage)},
          std::pair{"--version", version_line}, std::pair{"-V", version_line}}) {
      SCOPED_TRACE(program.name + " " + option);
      // A new directory for each option keeps a file left by one from being blamed on the next.
      scratch_dir dir;
      const program_run run = run_with(program, dir, {option});
      EXPECT_EQ(0, run.exit_code);
      EXPECT_TRUE(same_bytes(expected, run.output));
      EXPECT_EQ("", run.errors);
      EXPECT_TRUE(entries(dir).empty());  // the answers waiting on standard input were never taken
    }
  }
}

TEST(command_line, usage_names_the_program_its_script_form_and_its_exit_statuses) {
  for (const program_case& program : programs()) {
    SCOPED_TRACE(program.name);
    const std::string usage(program.usage);
    // Position 0 means that the text starts with this line, not merely that it contains it.
    EXPECT_EQ(0u, usage.find("Usage: " + program.name + " "));
    EXPECT_NE(std::string::npos, usage.find(program.name + " [--help | --version]\n"));
    // The newline right after the name requires the script form to end there, with the program
    // reading a pipe and taking no arguments.
    EXPECT_NE(std::string::npos, usage.find("| " + program.name + "\n"));
    EXPECT_NE(std::string::npos, usage.find("Exit status: 0 when"));
    EXPECT_NE(std::string::npos, usage.find(program.name + "(1)"));
    EXPECT_EQ(std::string::npos, usage.find('\r'));
    EXPECT_EQ('\n', usage.back());
  }
}
