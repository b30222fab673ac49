/*
 * Turns the arguments into a run_request and starts the run, or ends early with a status for help,
 * version or a usage error. parse fills the request as it scans, so options count wherever they
 * stand among the names, and run_talvoinfo is reached only when the whole line was right.
 */
#include "talvoinfo/options.h"

#include <optional>

#include "dos/command_line.h"
#include "dos/report.h"
#include "talvoinfo/talvoinfo_run.h"

namespace talvoinfo {

namespace {

constexpr std::string_view help_text =
    "Usage: talvoinfo [OPTION]... FILE...\n"
    "Show what a TALVO database, interpreter executable or routine library file\n"
    "holds, and check it against its layout. No file is ever written.\n"
    "\n"
    "  --json          one JSON object per file, each on one line\n"
    "  --verify-free   read every block of a database: the blocks its type\n"
    "                  tables call free must be zero\n"
    "  -h, --help      show this help and exit\n"
    "  -V, --version   show the version and exit\n"
    "\n"
    "Exit status: 0 when every file is sound, 1 when a problem was found,\n"
    "2 when a file could not be read or was not recognised, or another run\n"
    "holds it.\n";
// Gives the status to end with at once (--help, --version, a usage error),
// or nothing when the files are to be looked at.
std::optional<int> parse(run_request& line, std::span<const std::string_view> arguments) {
  command_line_scan scan{arguments};
  while (const auto a = scan_next(scan)) {
    if (!a->is_option) {
      line.files.push_back(a->name);
      continue;
    }
    // Tried at each option in turn: --help after a file name still answers, but an unknown option
    // before it is reported first.
    if (const auto answered = answer_help_or_version(*a, help_text)) return answered;
    const bool json = option_is(*a, "--json");
    if (!json && !option_is(*a, "--verify-free")) return dos_usage_error(as_typed(*a), "unknown option");
    // The name is given without its value here: --json=yes is reported as --json.
    if (a->joined) return dos_usage_error(a->name, "takes no value");
    if (json) {
      line.form = output_form::json;
    } else {
      line.verify_free = true;
    }
  }
  // Asked after the scan, so a line of options alone, such as --json, is an error too.
  if (line.files.empty()) return dos_usage_error("usage", "no file named");
  return std::nullopt;
}

}  // namespace

int run_command_line(std::span<const std::string_view> arguments) {
  run_request request;
  if (const std::optional<int> status = parse(request, arguments)) return *status;
  return run_talvoinfo(request);
}

}  // namespace talvoinfo
