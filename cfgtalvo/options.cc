/*
 * Turns the command line into one job and starts it. Without arguments the dialogue runs;
 * otherwise parse() fills a command, and help and version are answered here while the other modes
 * go on to run_option_job() as an option_request. During the scan choose() keeps the line to one
 * mode and take_setting() judges each --set value; combinations are checked after the last
 * argument, because options and executable may come in any order. The first fault ends the parse
 * with the status of its usage error.
 */
#include "cfgtalvo/options.h"

#include <cstdint>
#include <optional>
#include <string>

#include "cfgtalvo/cfgtalvo_run.h"
#include "cfgtalvo/option_run.h"
#include "cfgtalvo/setting_values.h"
#include "cfgtalvo/settings_text.h"
#include "cfgtalvo/usage.h"
#include "dos/command_line.h"
#include "dos/console.h"
#include "dos/report.h"

namespace cfgtalvo {
namespace {

enum class mode : std::uint8_t { none, help, version, show, json, set, import };

// What the command line asks for.
struct command {
  mode chosen = mode::none;
  std::string_view mode_option;  // as typed, for the usage error of a second mode
  option_request request;
  // A flag of its own, because an executable given as an empty argument counts as named too.
  bool executable_named = false;
};

// A view of the same characters, not a copy, so the text must outlive it.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Gives 0 when the mode is taken, else the usage error's status.
int choose(command& run, mode m, std::string_view option) {
  // --set may be repeated, each one adding a change. Any other repeat is refused, also across
  // spellings: -h after --help is "given twice", while --json after --show "does not go with
  // --show".
  if (run.chosen == mode::none || (run.chosen == mode::set && m == mode::set)) {
    run.chosen = m;
    run.mode_option = option;
    return 0;
  }
  if (run.chosen == m) return dos_usage_error(option, "given twice");
  return dos_usage_error(option, "does not go with " + std::string(run.mode_option));
}

int take_setting(command& run, std::string_view argument) {
  // The first equals sign divides the argument, so a value may contain more of them:
  // auto_execute=A=1 names auto_execute and gives it A=1.
  const std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos) return dos_usage_error(argument, "must be NAME=VALUE");
  const std::optional<setting> which = setting_named(argument.substr(0, equals));
  if (!which) return dos_usage_error(argument, "unknown setting");
  const judged_value judged = judge_value(*which, as_bytes(argument.substr(equals + 1)));
  if (!judged.change) return dos_usage_error(argument, judged.problem);
  const std::string twice = add_change(run.request.changes, *judged.change);
  if (!twice.empty()) return dos_usage_error(argument, twice);
  return 0;
}

// Judges the whole command line; gives 0 when it holds one job.
int parse(command& run, std::span<const std::string_view> arguments) {
  command_line_scan scan{arguments};
  while (const std::optional<scanned_argument> a = scan_next(scan)) {
    if (!a->is_option) {
      if (run.executable_named) return dos_usage_error(a->name, "one executable only");
      run.request.executable = a->name;
      run.executable_named = true;
      continue;
    }
    const std::string_view o = a->name;
    const bool takes_value = o == "--set" || o == "--import";
    // Tested before the option is looked up, so an unknown option with a joined value is told that
    // it takes no value.
    if (!takes_value && a->joined) return dos_usage_error(o, "takes no value");
    int status = 0;
    if (o == "--help" || o == "-h") {
      status = choose(run, mode::help, o);
    } else if (o == "--version" || o == "-V") {
      status = choose(run, mode::version, o);
    } else if (o == "--show") {
      status = choose(run, mode::show, o);
    } else if (o == "--json") {
      status = choose(run, mode::json, o);
    } else if (o == "-n" || o == "--dry-run") {
      run.request.dry_run = true;
    } else if (takes_value) {
      // Takes the scan as well, since the value can be joined to the option or be the argument
      // after it.
      const std::optional<std::string_view> value = take_value(scan, *a);
      if (!value) return dos_usage_error(o, o == "--set" ? "needs NAME=VALUE" : "needs a settings file");
      // The mode is settled before the value is judged: --show followed by a bad --set is refused
      // for the clash, not for the value.
      status = choose(run, o == "--set" ? mode::set : mode::import, o);
      if (status == 0 && o == "--set") status = take_setting(run, *value);
      if (status == 0 && o == "--import") run.request.settings_file = *value;
    } else {
      return dos_usage_error(o, "unknown option");
    }
    if (status != 0) return status;
  }
  // Checked ahead of the rules about jobs and executables, which do not apply here. The raw
  // argument count is used, so even -n or an executable beside --help is refused.
  if (run.chosen == mode::help || run.chosen == mode::version) {
    if (arguments.size() > 1) return dos_usage_error(run.mode_option, "takes nothing else");
    return 0;
  }
  if (run.chosen == mode::none)
    return dos_usage_error(run.executable_named ? run.request.executable : "usage",
                           "no job given (--show, --json, --set or --import)");
  // The flag may come before the mode it belongs to, so it can be judged only now.
  if (run.request.dry_run && (run.chosen == mode::show || run.chosen == mode::json))
    return dos_usage_error("--dry-run", "goes only with --set or --import");
  if (!run.executable_named) return dos_usage_error(run.mode_option, "no executable named");
  return 0;
}

option_job job_of(mode chosen) {
  switch (chosen) {
    case mode::json:
      return option_job::json;
    case mode::set:
      return option_job::set;
    case mode::import:
      return option_job::import;
    // show shares the final return with modes that do not get this far: parse() refuses none, and
    // help and version are answered before the call. Should one arrive, it would fall to the job
    // that writes nothing.
    case mode::show:
    case mode::none:
    case mode::help:
    case mode::version:
      break;
  }
  return option_job::show;
}

}  // namespace

int run_command_line(std::span<const std::string_view> arguments) {
  if (arguments.empty()) return run_cfgtalvo();
  command line;
  if (const int status = parse(line, arguments); status != 0) return status;
  if (line.chosen == mode::help) {
    dos_write_bytes(cfgtalvo_usage);
    return exit_options_done;
  }
  if (line.chosen == mode::version) {
    dos_write_bytes(version_line());
    return exit_options_done;
  }
  line.request.job = job_of(line.chosen);
  return run_option_job(line.request);
}

}  // namespace cfgtalvo
