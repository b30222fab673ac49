// Reasons on standard error: one line, "program: file: reason", beside the
// console transcript, so that an operator or a script can act on a refusal.
#pragma once

#include <string_view>

// Tells the host's reason for the last file service that was refused
// (MS-DOS: "get extended error information").
void dos_report_last_error(std::string_view file);

// Tells `reason`, one of the program's own.
void dos_report(std::string_view file, std::string_view reason);
