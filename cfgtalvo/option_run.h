// cfgtalvo's run with options: one job a command line, for scripts, once
// options.h has judged the whole line.
//
// --set and --import save as the dialogue does (block_io.h) and tell one
// line on standard output:
//   EXE: N settings changed          EXE: nothing changed
//   EXE: would change N settings     EXE: nothing would change   (--dry-run)
// ("1 setting" for one). A setting given the value it holds is not
// written; when none changes, nothing is written at all.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "cfgtalvo/setting_values.h"

namespace cfgtalvo {

inline constexpr int exit_options_done = 0;     // nothing changed included
inline constexpr int exit_options_refused = 1;  // the reason is on standard error

enum class option_job : std::uint8_t { show, json, set, import };

struct option_request {
  option_job job = option_job::show;
  bool dry_run = false;                 // --set or --import: every check, no write
  std::vector<setting_change> changes;  // --set's, in the order given
  std::string_view settings_file;       // --import's
  std::string_view executable;
};

// Does the job; gives the exit status: 0 done, 1 refused or failed.
int run_option_job(const option_request& request);

}  // namespace cfgtalvo
