// dbmake's command line: with no arguments the dialogue; with --add or
// --maps one job that asks nothing (dbmake_run.h says what it tells).
#pragma once

#include <span>
#include <string_view>

namespace dbmake {

// Reads the command line (the arguments after the program's name), answers
// --help and --version, goes to -C's folder and runs; gives the exit
// status. A wrong line is a usage error, told before any file is opened.
int run_command_line(std::span<const std::string_view> arguments);

}  // namespace dbmake
