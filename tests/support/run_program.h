// Runs one of the built programs as a child process: answers on standard
// input, the transcript from standard output and the reasons from standard
// error, in a directory of the test's.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct run_options {
  std::string directory;                   // the child's working directory
  std::optional<long> file_size_limit;     // RLIMIT_FSIZE in bytes
  bool close_input = false;                // standard input at its end from the start
  bool output_unread = false;              // standard output is a pipe nobody reads
  std::string output_to;                   // standard output goes to this file ("/dev/full") when set
  std::vector<int> closed_streams{};       // of 0, 1, 2: closed before the program starts
  std::vector<std::string> arguments{};    // after the program's name
  std::vector<std::string> environment{};  // "NAME=value", set for the child
  std::optional<unsigned> user;            // run as this user and group id (a test run as root)
};

struct program_run {
  std::string output;  // every byte written to standard output
  std::string errors;  // every byte written to standard error
  int exit_code = -1;  // -1 when ended by a signal
  int signal = 0;      // the signal that ended it, or 0
};

struct scratch_dir;

// Runs in `dir`, with no limits.
run_options in(const scratch_dir& dir);

// The path of a program built beside the tests ("dbmake", "cfgtalvo", "libinit").
std::string program_path(const std::string& name);

program_run run_program(const std::string& name, const std::string& input, const run_options& options);

// A program started and not yet waited for: the test writes its answers
// when it likes, and may kill it meanwhile.
struct started_program {
  int pid = -1;
  int input = -1;   // the child's standard input; -1 once closed
  int output = -1;  // its standard output, to be read to its end
  int errors = -1;  // its standard error, likewise
};

started_program start_program(const std::string& name, const run_options& options);
// Writes `answers` and closes the child's input.
void answer(started_program& child, const std::string& answers);
// Reads the child's output and errors to their end and waits for it.
program_run finish(started_program& child);

// Reads the child's standard output from `output_fd` to its end, closes it,
// and waits for the child `pid` to end.
program_run collect_child(int pid, int output_fd);
