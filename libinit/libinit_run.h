// LIBINIT's dialogue: asks whether a new routine library file is wanted and
// under which path, creates it only where no file of that name exists, and
// writes its three blocks.
#pragma once

namespace libinit {

// The whole run; every ending goes through the closing message and
// dos_exit.
[[noreturn]] void run_libinit();

}  // namespace libinit
