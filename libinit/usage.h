// What `libinit --help` prints.
#pragma once

#include <string_view>

namespace libinit {

inline constexpr std::string_view libinit_usage =
    "Usage: libinit [--help | --version]\n"
    "Creates a new, empty TALVO routine library file, ROUTINES.DAT in the current\n"
    "directory unless another path is given. An existing file is never changed.\n"
    "\n"
    "libinit asks its questions on the console, one answer a line. From a script,\n"
    "give the answers as lines on standard input:\n"
    "  printf 'y\\nlib.dat\\n' | libinit\n"
    "A drive letter in the path stands for the folder that TALVO_DRIVE_<letter>\n"
    "names, for example TALVO_DRIVE_C=/srv/talvo.\n"
    "\n"
    "Exit status: 0 when the file was created, 1 for any other ending.\n"
    "The reason for a failure goes to standard error. See libinit(1).\n";

}  // namespace libinit
