// libinit's command line: with no arguments the dialogue; with a path one
// job that asks nothing (libinit_run.h says what it tells).
#pragma once

#include <span>
#include <string_view>

namespace libinit {

// Reads the command line (the arguments after the program's name), answers
// --help and --version, and runs; every ending goes through dos_exit. A
// wrong line is a usage error, told before any file is opened.
[[noreturn]] void run_command_line(std::span<const std::string_view> arguments);

}  // namespace libinit
