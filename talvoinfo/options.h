// talvoinfo's command line: the files to look at, --json and --verify-free
// (talvoinfo_run.h says what a run tells).
#pragma once

#include <span>
#include <string_view>

namespace talvoinfo {

// Reads the command line (the arguments after the program's name), answers
// --help and --version, and runs; gives the exit status. A wrong line is a
// usage error, told before any file is opened.
int run_command_line(std::span<const std::string_view> arguments);

}  // namespace talvoinfo
