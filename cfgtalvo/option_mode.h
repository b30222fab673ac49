// CFGTALVO with arguments: one job a command line, for scripts.
//
//   --show EXE               the settings, one name=value line each
//   --json EXE               the settings as one JSON object
//   --set NAME=VALUE... EXE  change the named settings, nothing else
//   --import FILE EXE        apply every setting of FILE (either form)
//   -n, --dry-run            with --set or --import: every check, no write
//   -h/--help, -V/--version, and "--" to end the options
//
// The whole command line is judged before any file is opened; a wrong one
// is a usage error (status 2). --set and --import save as the dialogue
// does (block_io.h) and tell one line on standard output:
//   EXE: N settings changed          EXE: nothing changed
//   EXE: would change N settings     EXE: nothing would change   (--dry-run)
// ("1 setting" for one). A setting given the value it holds is not
// written; when none changes, nothing is written at all.
#pragma once

#include <span>
#include <string_view>

namespace cfgtalvo {

// `arguments`: those after the program's name, at least one. Gives the
// exit status: 0 done, 1 refused or failed, 2 a wrong command line.
int run_option_mode(std::span<const std::string_view> arguments);

}  // namespace cfgtalvo
