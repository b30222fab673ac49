// Process services.
#pragma once

#include <string_view>

#include "dos/error.h"

// The first call of every program's main. Standard input, output and error
// are made sure to be open (a closed one is opened on the null device), so
// that no file the run opens can take their place and receive console
// text. A reader that goes away (SIGPIPE) and a file size limit (SIGXFSZ)
// become failed writes rather than the end of the process; the terminal's
// settings are put back on every way out. `program` names the program in
// the lines of dos_report.
void dos_start_up(std::string_view program);

// Ends the process with `code`, after the console output has been written.
// When standard output is a terminal and its last line was left open, a
// line break ends it first (at every normal exit, main's return included).
// Standard output is closed then; when a write to it failed or was cut
// short, or the close fails, the reason goes to standard error and the
// status is the one dos_set_lost_output_status gave (1 unless set), since a
// transcript or report that never arrived is no success.
[[noreturn]] void dos_exit(int code);
void dos_set_lost_output_status(int status);

// While a run changes its file: a break (SIGINT), SIGTERM or SIGHUP is
// noted instead of ending the process, so that the run can undo its work
// first. dos_resume_breaks puts the usual actions back and, when one was
// noted, ends the process by that signal.
void dos_defer_breaks();
bool dos_break_noted();
void dos_resume_breaks();

// Makes `host_path` the current directory, as `make -C` does: a host
// directory taken as it stands, with no drive map and no MS-DOS name rule.
// A refusal's reason is noted for dos_report_last_error.
dos_error dos_change_directory(std::string_view host_path);
