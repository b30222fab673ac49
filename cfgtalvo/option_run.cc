/*
 * Carries out one parsed job on one executable: prints its settings, or changes them in its
 * configuration block. The request goes into the shared run state, from which the steps below take
 * the job, the file names and the changes. Both paths open the executable, read the block and
 * check it with block_editable() before using config_buffer(). Changes are made in that buffer
 * first and reach the file through write_config_block(), once the whole list has been found to
 * fit.
 */
#include "cfgtalvo/option_run.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cfgtalvo/block_io.h"
#include "cfgtalvo/settings_text.h"
#include "cfgtalvo/state.h"
#include "dos/console.h"
#include "dos/file.h"
#include "dos/process.h"
#include "dos/report.h"

namespace cfgtalvo {
namespace {

constexpr int exit_done = exit_options_done;
constexpr int exit_refused = exit_options_refused;

// A settings file is a few hundred bytes; anything this large is no such file.
constexpr std::size_t largest_settings_file = 64 * 1024;

// Reads the settings file whole into the changes; false when it is refused.
bool read_settings_file() {
  const open_result opened = dos_open_for_reading(run.options.settings_file);
  if (opened.error != dos_error::none) {
    dos_report_last_error(run.options.settings_file);
    return false;
  }
  // One byte more than the limit, so that a file which is too long can be told from one that just
  // fits: 65536 bytes pass, while a longer file fills all 65537 places and is refused below.
  std::vector<std::uint8_t> text(largest_settings_file + 1);
  std::size_t got = 0;
  io_result read;
  // A read may give fewer bytes than asked for, so reading goes on until an error, a count of zero
  // or a full buffer. A negative count adds nothing to the total.
  do {
    read = dos_read(opened.handle, std::span(text).subspan(got));
    got += static_cast<std::size_t>(std::max<std::int64_t>(read.count, 0));
  } while (read.error == dos_error::none && read.count > 0 && got < text.size());
  if (read.error != dos_error::none) {
    // Reported before the close, so that no other file call comes between the failure and its
    // report.
    dos_report_last_error(run.options.settings_file);
    dos_close(opened.handle);
    return false;
  }
  dos_close(opened.handle);
  if (got > largest_settings_file) {
    dos_report(run.options.settings_file, "larger than any settings file (64 KiB)");
    return false;
  }
  const settings_read settings = read_settings(std::span(text).first(got));
  if (!settings.problem.empty()) {
    dos_report(std::string(run.options.settings_file) + settings.where, settings.problem);
    return false;
  }
  // Reached once the whole text has been judged; a refused file leaves the list of changes as it
  // was.
  run.options.changes = settings.changes;
  return true;
}

// The block is read and cfgtalvo's to edit; otherwise tells why not.
bool block_editable() {
  if (config_block_compatible()) return true;
  std::string why;
  // The range in the message includes both ends, hence the 1 taken off: 512 bytes from offset N
  // run to N + 511.
  if (config_bytes_read() < config_block_size)
    why = "the file ends inside the configuration block (bytes " + std::to_string(config_block_offset) + " to " +
          std::to_string(config_block_offset + static_cast<std::int32_t>(config_block_size) - 1) + ")";
  else
    why = "version tag is not \"" + std::string(config_version) + "\": an incompatible executable";
  dos_report(run.options.executable, why);
  return false;
}

int show() {
  if (open_executable_to_read(run.options.executable) == step::stop) return exit_refused;
  const step read = read_config_block();
  // The printing below needs just the buffer, so the file is closed here, before either outcome is
  // looked at.
  close_executable();
  if (read == step::stop || !block_editable()) return exit_refused;
  dos_write_bytes(run.options.job == option_job::json ? settings_json_line(config_buffer())
                                                      : settings_lines(config_buffer()));
  return exit_done;
}

std::string settings_count(std::size_t n) { return std::to_string(n) + (n == 1 ? " setting" : " settings"); }

void tell(std::string_view what) {
  dos_write_bytes(std::string(run.options.executable) + ": " + std::string(what) + "\n");
}

int change() {
  // The settings file comes first, so a bad one is refused before the executable is opened.
  if (run.options.job == option_job::import && !read_settings_file()) return exit_refused;
  if (open_executable(run.options.executable) == step::stop) return exit_refused;
  if (read_config_block() == step::stop || !block_editable()) {
    close_executable();
    return exit_refused;
  }
  // Every change is checked against the block before the first is applied, so one refusal leaves
  // the whole list undone.
  for (const setting_change& c : run.options.changes) {
    const std::string refusal = refusal_for(config_buffer(), c);
    if (refusal.empty()) continue;
    dos_report(run.options.executable, std::string(name_of(c.which)) + ": " + refusal);
    close_executable();
    return exit_refused;
  }
  // Counts real differences: of three changes, one of them already held, two are applied and told.
  std::size_t changed = 0;
  for (const setting_change& c : run.options.changes) {
    if (holds(config_buffer(), c)) continue;
    apply_change(config_buffer(), c);
    ++changed;
  }
  // A dry run has edited the buffer by now, which gives it its count; closing here keeps the edits
  // out of the file.
  if (changed == 0 || run.options.dry_run) {
    close_executable();
    if (run.options.dry_run)
      tell(changed == 0 ? "nothing would change" : "would change " + settings_count(changed));
    else
      tell("nothing changed");
    return exit_done;
  }
  // Must precede the write, so that a break cannot stop the save between its steps.
  dos_defer_breaks();
  const save_outcome saved = write_config_block();
  if (saved == save_outcome::saved) tell(settings_count(changed) + " changed");
  if (saved == save_outcome::not_put_back)
    dos_report(run.options.executable, "the configuration block as it was read could not be put back either");
  // A break during the save ends the process once the outcome is told.
  dos_resume_breaks();
  return saved == save_outcome::saved ? exit_done : exit_refused;
}

}  // namespace

int run_option_job(const option_request& request) {
  // The copied request still holds views of the caller's text, which has to last until the job
  // ends.
  run.options = request;
  reset_config_block();
  if (run.options.job == option_job::show || run.options.job == option_job::json) return show();
  return change();
}

}  // namespace cfgtalvo
