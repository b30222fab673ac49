/*
 * Reads the command line into a request and picks the run: the dialogue when no path is given, the
 * run by options otherwise. Reading stops at the first usage error or answered help or version
 * option, whose status then ends the program before any library is touched.
 */
#include "libinit/options.h"

#include <optional>

#include "dos/command_line.h"
#include "dos/process.h"
#include "libinit/libinit_run.h"
#include "libinit/usage.h"

namespace libinit {
namespace {

// What the command line asks for; `status` set ends the program at once.
struct command {
  std::optional<int> status;
  run_request request;
  std::optional<std::string_view> path;
  std::string_view first_option;  // as given, to name in a usage error
};

command usage_error(command& line, std::string_view subject, std::string_view problem) {
  line.status = dos_usage_error(subject, problem);
  return line;
}

command read_command_line(std::span<const std::string_view> arguments) {
  command line;
  command_line_scan scan{arguments};
  while (const auto a = scan_next(scan)) {
    if (!a->is_option) {
      // A second path is refused, not taken in place of the first.
      if (line.path) return usage_error(line, a->name, "extra operand");
      if (a->name.empty()) return usage_error(line, "''", "names no file");
      line.path = a->name;
      continue;
    }
    if (const auto answered = answer_help_or_version(*a, libinit_usage)) {
      line.status = answered;
      return line;
    }
    const bool if_missing = option_is(*a, "--if-missing");
    if (!if_missing && !option_is(*a, "--dry-run", "-n")) return usage_error(line, as_typed(*a), "unknown option");
    if (a->joined) return usage_error(line, a->name, "takes no value");
    // Only the first is kept, for the error below when no path follows.
    if (line.first_option.empty()) line.first_option = a->name;
    if (if_missing) {
      line.request.if_missing = true;
    } else {
      line.request.dry_run = true;
    }
  }
  // Checked after the whole scan, since the path may come after the options.
  if (!line.path && !line.first_option.empty()) return usage_error(line, line.first_option, "needs a path");
  return line;
}

}  // namespace

void run_command_line(std::span<const std::string_view> arguments) {
  command line = read_command_line(arguments);
  if (line.status) dos_exit(*line.status);
  // Does not return, so the path is set on the next line.
  if (!line.path) run_libinit();
  line.request.path = *line.path;
  run_libinit_with(line.request);
}

}  // namespace libinit
