// What `cfgtalvo --help` prints.
#pragma once

#include <string_view>

namespace cfgtalvo {

inline constexpr std::string_view cfgtalvo_usage =
    "Usage: cfgtalvo [--help | --version]\n"
    "Edits, in place, the configuration block of a TALVO interpreter executable:\n"
    "partition size, drives, routine-file and error message file names, clear\n"
    "screen string, auto-execute command, Control-C and Control-G switches and\n"
    "significant digits. No other byte of the executable changes.\n"
    "\n"
    "cfgtalvo asks its questions on the console, one answer a line. From a script,\n"
    "give the answers as lines on standard input, an empty line for Enter:\n"
    "  printf '/opt/talvo/TALVO.EXE\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n' | cfgtalvo\n"
    "A drive letter in the path stands for the folder that TALVO_DRIVE_<letter>\n"
    "names, for example TALVO_DRIVE_C=/srv/talvo.\n"
    "\n"
    "Exit status: 0 when the configuration was saved, 1 for any other ending.\n"
    "The reason for a failure goes to standard error. See cfgtalvo(1).\n";

}  // namespace cfgtalvo
