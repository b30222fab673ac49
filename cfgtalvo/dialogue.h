// CFGTALVO: edits the configuration block of an interpreter executable in
// one dialogue on the console.
#pragma once

inline constexpr int exit_done = 0;       // saved, or nothing asked of the file
inline constexpr int exit_not_saved = 1;  // the block could not be written whole

// One whole run; gives the exit code. Safe to call again and again.
int run_cfgtalvo();
