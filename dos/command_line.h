// The two options a Linux program answers whatever else it does: help and
// version. The programs' dialogues take no arguments; any other command
// line is ignored, as it always was.
#pragma once

#include <string_view>

// When the only argument is --help or -h, writes `usage`; when it is
// --version or -V, writes one line, "<program> (TALVO file utilities)
// <version>", with the name given to dos_start_up. Both go to standard
// output as they stand (LF line ends). Gives true when it answered: the
// caller then ends with status 0, before any file is opened.
bool answer_command_line(int argc, const char* const* argv, std::string_view usage);
