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

// A script's answer longer than its question's `limit`: the run ends at it,
// and this is the one way that is told.
inline void dos_report_answer_too_long(std::size_t limit) {
  dos_report("standard input", "answer longer than the " + std::to_string(limit) + " characters this question takes");
}
