// What `cfgtalvo --help` prints.
#pragma once

#include <string_view>

namespace cfgtalvo {

// One string joined from adjacent literals, so each line needs its own \n and a missing comma
// between them is intended. The ten setting names and their value forms are repeated here by hand,
// and nothing ties them to the code that reads them. A new setting or a changed range therefore
// has to be entered here too, as well as in the refusal messages of settings_text.cc, which also
// name the letters A to P and the 1 to 6 codes. Quotes inside the text must stay escaped. As an
// inline constant it is shared by the sources that include it.
inline constexpr std::string_view cfgtalvo_usage =
    "Usage: cfgtalvo\n"
    "  or:  cfgtalvo --show EXE | --json EXE\n"
    "  or:  cfgtalvo [-n] --set NAME=VALUE [--set NAME=VALUE]... EXE\n"
    "  or:  cfgtalvo [-n] --import FILE EXE\n"
    "Edits, in place, the configuration block of a TALVO interpreter executable:\n"
    "partition size, drives, routine-file and error message file names, clear\n"
    "screen string, auto-execute command, Control-C and Control-G switches and\n"
    "significant digits. No other byte of the executable changes.\n"
    "\n"
    "With no arguments, cfgtalvo asks its questions on the console, one answer a\n"
    "line. With options, it does one job and asks nothing:\n"
    "  --show            print the ten settings, one NAME=VALUE line each\n"
    "  --json            print them as one JSON object on one line\n"
    "  --set NAME=VALUE  change one setting; may be given again for others\n"
    "  --import FILE     apply every setting of FILE (the --show or --json form)\n"
    "  -n, --dry-run     with --set or --import: check everything, write nothing\n"
    "  -h, --help        show this help and exit\n"
    "  -V, --version     show the version and exit\n"
    "  --                every later argument is the executable\n"
    "\n"
    "Settings, with the values each takes:\n"
    "  partition_size=1..65535        io_drive=A..P|*     error_message_drive=A..P|*\n"
    "  routine_file_path=PATH         error_message_file=NAME.EXT\n"
    "  clear_screen=CODE,...          1 to 6 codes, as 27 or 1BH; empty: undefined\n"
    "  auto_execute=TEXT              up to 254 characters; empty: deleted\n"
    "  control_c_breaking=on|off      control_g_talk_through=on|off\n"
    "  significant_digits=1..14\n"
    "\n"
    "--set and --import print one line: \"EXE: N settings changed\" or\n"
    "\"EXE: nothing changed\"; with -n, \"EXE: would change N settings\" or\n"
    "\"EXE: nothing would change\".\n"
    "A drive letter in a path stands for the folder that TALVO_DRIVE_<letter>\n"
    "names, for example TALVO_DRIVE_C=/srv/talvo.\n"
    "\n"
    "Exit status: 0 when the job is done (nothing changed included; for the\n"
    "dialogue, when the configuration was saved), 1 when it was refused or failed,\n"
    "2 when the command line is wrong. The reason goes to standard error.\n"
    "See cfgtalvo(1).\n";

}  // namespace cfgtalvo
