/*
 * Carries out one job from the command line. parse fills the shared run state and opens nothing;
 * then show reads the block and prints it, or change reads it, checks the changes, applies them to
 * the config buffer and saves. Settings from --set are judged during parse, those of an import
 * file only once change begins. Each step reports its own refusal and hands back a status, so the
 * callers just pass that on.
 */
#include "cfgtalvo/option_mode.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cfgtalvo/block_io.h"
#include "cfgtalvo/settings_text.h"
#include "cfgtalvo/usage.h"
#include "dos/command_line.h"
#include "dos/console.h"
#include "dos/file.h"
#include "dos/process.h"
#include "dos/report.h"

namespace cfgtalvo {
namespace {

enum class mode : std::uint8_t { none, help, version, show, json, set, import };

constexpr int exit_done = 0;     // nothing changed included
constexpr int exit_refused = 1;  // the reason is on standard error

// A settings file is a few hundred bytes; anything this large is no such file.
constexpr std::size_t largest_settings_file = 64 * 1024;

// One run's state; a run starts from `run = {}`.
struct run_state {
  mode chosen = mode::none;
  std::string_view mode_option;  // as typed, for the usage error of a second mode
  bool dry_run = false;
  std::vector<setting_change> changes;
  std::string_view settings_file;
  std::string_view executable;
  bool executable_named = false;
};

// The string views in here point into the caller's arguments, which must outlive the run.
run_state run;

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Gives 0 when the mode is taken, else the usage error's status.
int choose(mode m, std::string_view option) {
  // Only --set may be repeated: "--set A=1 --set B=2" is one job with two changes. Another mode
  // given again, or a second mode beside the first, is a usage error.
  if (run.chosen == mode::none || (run.chosen == mode::set && m == mode::set)) {
    run.chosen = m;
    run.mode_option = option;
    return 0;
  }
  if (run.chosen == m) return dos_usage_error(option, "given twice");
  return dos_usage_error(option, "does not go with " + std::string(run.mode_option));
}

int take_setting(std::string_view argument) {
  // The first equals sign splits the argument, so a value may hold more of them: "N=a=b" gives the
  // value "a=b". An empty value is passed on for judge_value to decide.
  const std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos) return dos_usage_error(argument, "must be NAME=VALUE");
  const std::optional<setting> which = setting_named(argument.substr(0, equals));
  if (!which) return dos_usage_error(argument, "unknown setting");
  const judged_value judged = judge_value(*which, as_bytes(argument.substr(equals + 1)));
  if (!judged.change) return dos_usage_error(argument, judged.problem);
  // An empty text means the change was added; otherwise the text is the reason it was not.
  const std::string twice = add_change(run.changes, *judged.change);
  if (!twice.empty()) return dos_usage_error(argument, twice);
  return 0;
}

// Judges the whole command line; gives 0 when it holds one job.
int parse(std::span<const std::string_view> arguments) {
  command_line_scan scan{arguments};
  while (const std::optional<scanned_argument> a = scan_next(scan)) {
    if (!a->is_option) {
      if (run.executable_named) return dos_usage_error(a->name, "one executable only");
      run.executable = a->name;
      run.executable_named = true;
      continue;
    }
    const std::string_view o = a->name;
    const bool takes_value = o == "--set" || o == "--import";
    if (!takes_value && a->joined) return dos_usage_error(o, "takes no value");
    int status = 0;
    if (o == "--help" || o == "-h") {
      status = choose(mode::help, o);
    } else if (o == "--version" || o == "-V") {
      status = choose(mode::version, o);
    } else if (o == "--show") {
      status = choose(mode::show, o);
    } else if (o == "--json") {
      status = choose(mode::json, o);
    } else if (o == "-n" || o == "--dry-run") {
      run.dry_run = true;
    } else if (takes_value) {
      const std::optional<std::string_view> value = take_value(scan, *a);
      if (!value) return dos_usage_error(o, o == "--set" ? "needs NAME=VALUE" : "needs a settings file");
      status = choose(o == "--set" ? mode::set : mode::import, o);
      // The value is looked at only once the mode is accepted, so "--import F --set X" is told as
      // two clashing modes, not as a malformed setting.
      if (status == 0 && o == "--set") status = take_setting(*value);
      if (status == 0 && o == "--import") run.settings_file = *value;
    } else {
      return dos_usage_error(o, "unknown option");
    }
    if (status != 0) return status;
  }
  // Counts the arguments rather than the options seen, so "--help -n" is refused as well as "-n
  // --help", though -n chooses no mode.
  if (run.chosen == mode::help || run.chosen == mode::version) {
    if (arguments.size() > 1) return dos_usage_error(run.mode_option, "takes nothing else");
    return 0;
  }
  if (run.chosen == mode::none)
    return dos_usage_error(run.executable_named ? run.executable : "usage",
                           "no job given (--show, --json, --set or --import)");
  if (run.dry_run && (run.chosen == mode::show || run.chosen == mode::json))
    return dos_usage_error("--dry-run", "goes only with --set or --import");
  if (!run.executable_named) return dos_usage_error(run.mode_option, "no executable named");
  return 0;
}

// Reads the settings file whole into the changes; false when it is refused.
bool read_settings_file() {
  const open_result opened = dos_open_for_reading(run.settings_file);
  if (opened.error != dos_error::none) {
    dos_report_last_error(run.settings_file);
    return false;
  }
  // One byte above the limit is enough to tell: a file of 65536 bytes is accepted, one of 65537 or
  // more fills the buffer and is refused without reading the rest.
  std::vector<std::uint8_t> text(largest_settings_file + 1);
  std::size_t got = 0;
  io_result read;
  // A read may deliver less than asked, so reading goes on until a count of zero, an error or a
  // full buffer. A negative count is taken as zero, since the cast would turn it into a huge size.
  do {
    read = dos_read(opened.handle, std::span(text).subspan(got));
    got += static_cast<std::size_t>(std::max<std::int64_t>(read.count, 0));
  } while (read.error == dos_error::none && read.count > 0 && got < text.size());
  if (read.error != dos_error::none) {
    dos_report_last_error(run.settings_file);
    dos_close(opened.handle);
    return false;
  }
  dos_close(opened.handle);
  if (got > largest_settings_file) {
    dos_report(run.settings_file, "larger than any settings file (64 KiB)");
    return false;
  }
  const settings_read settings = read_settings(std::span(text).first(got));
  if (!settings.problem.empty()) {
    dos_report(std::string(run.settings_file) + settings.where, settings.problem);
    return false;
  }
  run.changes = settings.changes;
  return true;
}

// The block is read and cfgtalvo's to edit; otherwise tells why not.
bool block_editable() {
  // Closes the executable when it refuses, so change must not do so again. show has closed it by
  // then, and a second close does nothing.
  if (config_block_compatible()) return true;
  std::string why;
  // The length is judged before the tag, as a block cut short may not even hold one. With the
  // block at 26892 the range told is 26892 to 27403, both ends included.
  if (config_bytes_read() < config_block_size)
    why = "the file ends inside the configuration block (bytes " + std::to_string(config_block_offset) + " to " +
          std::to_string(config_block_offset + static_cast<std::int32_t>(config_block_size) - 1) + ")";
  else
    why = "version tag is not \"" + std::string(config_version) + "\": an incompatible executable";
  dos_report(run.executable, why);
  close_executable();
  return false;
}

int show() {
  if (open_executable_to_read(run.executable) == step::stop) return exit_refused;
  const step read = read_config_block();
  // The buffer holds all that is printed, so the file is let go at once, whether or not the read
  // worked.
  close_executable();
  if (read == step::stop || !block_editable()) return exit_refused;
  dos_write_bytes(run.chosen == mode::json ? settings_json_line(config_buffer()) : settings_lines(config_buffer()));
  return exit_done;
}

std::string settings_count(std::size_t n) { return std::to_string(n) + (n == 1 ? " setting" : " settings"); }

void tell(std::string_view what) { dos_write_bytes(std::string(run.executable) + ": " + std::string(what) + "\n"); }

int change() {
  // The settings file comes first, so a bad one is refused before the executable is opened.
  if (run.chosen == mode::import && !read_settings_file()) return exit_refused;
  if (open_executable(run.executable) == step::stop) return exit_refused;
  if (read_config_block() == step::stop) {
    close_executable();
    return exit_refused;
  }
  if (!block_editable()) return exit_refused;
  // Every change is checked against the block as read before the first is applied, so one refusal
  // means none of them takes effect.
  for (const setting_change& c : run.changes) {
    const std::string refusal = refusal_for(config_buffer(), c);
    if (refusal.empty()) continue;
    dos_report(run.executable, std::string(name_of(c.which)) + ": " + refusal);
    close_executable();
    return exit_refused;
  }
  std::size_t changed = 0;
  for (const setting_change& c : run.changes) {
    // Counts only real differences: three settings of which one already holds its value give "2
    // settings changed".
    if (holds(config_buffer(), c)) continue;
    apply_change(config_buffer(), c);
    ++changed;
  }
  // A dry run stops here, after the same checks as a real one. Its changes exist in the config
  // buffer only.
  if (changed == 0 || run.dry_run) {
    close_executable();
    if (run.dry_run)
      tell(changed == 0 ? "nothing would change" : "would change " + settings_count(changed));
    else
      tell("nothing changed");
    return exit_done;
  }
  // A break between the write and the putting back of the old bytes could leave a half-changed
  // block in the executable, so breaks wait until the save is over.
  dos_defer_breaks();
  const save_outcome saved = write_config_block();
  if (saved == save_outcome::saved) tell(settings_count(changed) + " changed");
  // write_config_block has already told why the save failed; this adds that the file may now hold
  // a mix of old and new bytes.
  if (saved == save_outcome::not_put_back)
    dos_report(run.executable, "the configuration block as it was read could not be put back either");
  // A break during the save ends the process once the outcome is told.
  dos_resume_breaks();
  return saved == save_outcome::saved ? exit_done : exit_refused;
}

}  // namespace

int run_option_mode(std::span<const std::string_view> arguments) {
  run = {};
  reset_config_block();
  if (const int status = parse(arguments); status != 0) return status;
  switch (run.chosen) {
    case mode::help:
      dos_write_bytes(cfgtalvo_usage);
      return exit_done;
    case mode::version:
      dos_write_bytes(version_line());
      return exit_done;
    case mode::show:
    case mode::json:
      return show();
    case mode::set:
    case mode::import:
    // parse refuses a command line without a mode, so none does not get this far; it is listed to
    // keep the switch complete.
    case mode::none:
      break;
  }
  return change();
}

}  // namespace cfgtalvo
