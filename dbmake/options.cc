/*
 * Turns the arguments into one run request, or into an exit status that ends the program before
 * any work. The scan goes left to right and stops at the first fault or at an answered help or
 * version option. Only a line read to its end without a status leads to the folder change and then
 * the run, which gets the request alone.
 */
#include "dbmake/options.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "dbmake/dbmake_run.h"
#include "dbmake/usage.h"
#include "dos/command_line.h"
#include "dos/process.h"
#include "dos/report.h"
#include "formats/database_layout.h"

namespace dbmake {
namespace {

// What the command line asks for; `status` set ends the program at once.
struct command {
  // Optional because 0 can be a status too.
  std::optional<int> status;
  run_request request;
  std::string_view count_option;  // "--add" or "--maps" as given, once one was
  std::optional<std::string_view> directory;
};

// A count of maps as an option takes it: decimal digits only, 1 to max_maps.
std::optional<std::int32_t> maps_of(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Capped one past the limit: further digits keep it there, so an overlong number is refused
    // below. "007" gives 7.
    value = std::min(value * 10 + (c - '0'), max_maps + 1);
  }
  if (value < 1 || value > max_maps) return std::nullopt;
  return value;
}

// Sets the status on the line so far, so that a caller can return the result directly.
command usage_error(command& line, std::string_view subject, std::string_view problem) {
  line.status = dos_usage_error(subject, problem);
  return line;
}

command read_command_line(std::span<const std::string_view> arguments) {
  command line;
  command_line_scan scan{arguments};
  while (const auto a = scan_next(scan)) {
    if (!a->is_option) return usage_error(line, a->name, "extra operand");
    if (const auto answered = answer_help_or_version(*a, dbmake_usage)) {
      line.status = answered;
      return line;
    }
    const bool add = option_is(*a, "--add");
    if (add || option_is(*a, "--maps")) {
      const auto value = take_value(scan, *a);
      if (!value) return usage_error(line, a->name, "needs a number of maps");
      // One count per line: "--add=2 --add=3" is "given twice", "--add=2 --maps=5" "cannot be used
      // with --add".
      if (!line.count_option.empty())
        return usage_error(
            line, a->name,
            line.count_option == a->name ? "given twice" : "cannot be used with " + std::string(line.count_option));
      const auto maps = maps_of(*value);
      if (!maps)
        return usage_error(line, std::string(a->name) + "=" + std::string(*value),
                           "must be 1 to " + std::to_string(max_maps));
      line.count_option = a->name;
      line.request.count_from = add ? count_source::add : count_source::total;
      line.request.maps = *maps;
    } else if (option_is(*a, "--directory", "-C")) {
      const auto value = take_value(scan, *a);
      if (!value) return usage_error(line, a->name, "needs a directory");
      if (value->empty()) return usage_error(line, a->name, "names no directory");
      if (line.directory) return usage_error(line, a->name, "given twice");
      line.directory = value;
    } else if (option_is(*a, "--dry-run", "-n")) {
      if (a->joined) return usage_error(line, a->name, "takes no value");
      line.request.dry_run = true;
    } else {
      return usage_error(line, as_typed(*a), "unknown option");
    }
  }
  // Checked after the loop, so that --dry-run may stand before or after the count.
  if (line.request.dry_run && line.count_option.empty()) return usage_error(line, "--dry-run", "needs --add or --maps");
  return line;
}

}  // namespace

int run_command_line(std::span<const std::string_view> arguments) {
  const command line = read_command_line(arguments);
  if (line.status) return *line.status;
  // Done after the whole line is read: a usage error leaves the folder unchanged, and a failed
  // change ends before the run.
  if (line.directory && dos_change_directory(*line.directory) != dos_error::none) {
    dos_report_last_error(*line.directory);
    return exit_not_grown;
  }
  return run_dbmake_with(line.request);
}

}  // namespace dbmake
