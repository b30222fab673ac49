// Runs one of the built programs as a child process: answers on standard
// input, the transcript from standard output, in a directory of the test's.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct run_options {
  std::string directory;                    // the child's working directory
  std::optional<long> file_size_limit;      // RLIMIT_FSIZE in bytes
  std::optional<long> open_files_limit;     // RLIMIT_NOFILE
  bool close_input = false;                 // no standard input at all
  bool output_unread = false;               // standard output is a pipe nobody reads
};

struct program_run {
  std::string output;   // every byte written to standard output
  int exit_code = -1;   // -1 when ended by a signal
  int signal = 0;       // the signal that ended it, or 0
};

struct scratch_dir;

// Runs in `dir`, with no limits.
run_options in(const scratch_dir& dir);

// The path of a program built beside the tests ("dbmake", "cfgtalvo", "libinit").
std::string program_path(const std::string& name);

program_run run_program(const std::string& name, const std::string& input, const run_options& options);

// Reads the child's standard output from `output_fd` to its end, closes it,
// and waits for the child `pid` to end.
program_run collect_child(int pid, int output_fd);

// Runs `name` with `arguments` in `directory`, standard input empty; what it
// writes to standard error lands in `errors`.
program_run run_program_with_arguments(const std::string& name, const std::vector<std::string>& arguments,
                                       const std::string& directory, std::string& errors);
