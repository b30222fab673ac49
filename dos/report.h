// Reasons on standard error: one line, "program: file: reason", beside the
// console transcript, so that an operator or a script can act on a refusal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Tells the host's reason for the last file service that was refused
// (MS-DOS: "get extended error information").
void dos_report_last_error(std::string_view file);
// The same, the reason after `what` the program was doing:
// "program: file: what: reason".
void dos_report_last_error(std::string_view file, std::string_view what);

// Tells `reason`, one of the program's own.
void dos_report(std::string_view file, std::string_view reason);

// Whether a reason has been told in this process.
bool dos_reason_told();

// The operator chose to end the run without its file: told unless a reason
// was told already (a path refused before the operator gave up), so that a
// run that fails tells one reason.
inline void dos_report_declined(std::string_view what) {
  if (!dos_reason_told()) dos_report("standard input", what);
}

// Standard input ended (closed, exhausted, Control-D) while a question
// waited: the run ends there, with nothing done; told as a choice is.
inline void dos_report_input_ended() { dos_report_declined("ended before the dialogue was done"); }

// A script's answer longer than its question's `limit`: the run ends at it,
// and this is the one way that is told.
inline void dos_report_answer_too_long(std::size_t limit) {
  dos_report("standard input", "answer longer than the " + std::to_string(limit) +
                                   (limit == 1 ? " character" : " characters") + " this question takes");
}
