// cfgtalvo's command line: with no arguments the dialogue; with options one
// job that asks nothing (option_run.h says what it tells).
//
//   --show EXE               the settings, one name=value line each
//   --json EXE               the settings as one JSON object
//   --set NAME=VALUE... EXE  change the named settings, nothing else
//   --import FILE EXE        apply every setting of FILE (either form)
//   -n, --dry-run            with --set or --import: every check, no write
//   -h/--help, -V/--version, and "--" to end the options
#pragma once

#include <span>
#include <string_view>

namespace cfgtalvo {

// Reads the command line (the arguments after the program's name), answers
// --help and --version, and runs; gives the exit status: 0 done, 1 refused
// or failed, 2 a wrong command line. A wrong line is a usage error, told
// before any file is opened.
int run_command_line(std::span<const std::string_view> arguments);

}  // namespace cfgtalvo
