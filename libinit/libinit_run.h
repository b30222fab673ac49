// LIBINIT's dialogue: asks whether a new routine library file is wanted and
// under which path, creates it only where no file of that name exists, and
// writes its three blocks.
#pragma once

#include <string_view>

namespace libinit {

// The whole run; every ending goes through the closing message and
// dos_exit.
[[noreturn]] void run_libinit();

// A run by options: the same checks, creation and refusals as the
// dialogue's for one path, with no questions and no transcript. Standard
// output gets one line, "PATH: " and then:
//   created a new routine library
//   already a routine library; nothing changed   (--if-missing)
//   would create a new routine library           (dry run)
// A refusal's reason goes to standard error. PATH is the path as given,
// its name (the last part) folded to upper case as the dialogue folds it.
struct run_request {
  std::string_view path;
  // A sound routine library at the path is the job done; any other file
  // there is refused.
  bool if_missing = false;
  // Every check up to the creation, then the line; nothing is created.
  bool dry_run = false;
};
[[noreturn]] void run_libinit_with(const run_request& request);

}  // namespace libinit
