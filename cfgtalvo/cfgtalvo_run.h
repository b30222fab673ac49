// CFGTALVO: edits the configuration block of an interpreter executable in
// one dialogue on the console.
#pragma once

namespace cfgtalvo {

inline constexpr int exit_saved = 0;      // the new configuration is on disk
inline constexpr int exit_not_saved = 1;  // any other ending

// One whole run; gives the exit code. Safe to call again and again.
int run_cfgtalvo();

}  // namespace cfgtalvo
