// What `libinit --help` prints.
#pragma once

#include <string_view>

namespace libinit {

// Holds the whole help text as one compile-time string, joined from adjacent literals, so each
// piece needs its own line end or two lines run together. The doubled backslashes in the script
// example print as single ones: the reader sees 'y\nlib.dat\n', which the shell's printf turns
// into two answer lines, y and lib.dat. Nothing ties this text to the option parser, so a changed
// option or exit status must be changed here as well.
inline constexpr std::string_view libinit_usage =
    "Usage: libinit [--if-missing] [-n] [PATH]\n"
    "       libinit [--help | --version]\n"
    "Creates a new, empty TALVO routine library file, ROUTINES.DAT in the current\n"
    "directory unless another path is given. An existing file is never changed.\n"
    "\n"
    "Without PATH, libinit asks its questions on the console, one answer a line.\n"
    "From a script, give the answers as lines on standard input:\n"
    "  printf 'y\\nlib.dat\\n' | libinit\n"
    "With PATH it asks nothing, creates the library there (its name in upper\n"
    "case: lib/new.dat makes lib/NEW.DAT) and writes one line saying what it did.\n"
    "A drive letter in the path stands for the folder that TALVO_DRIVE_<letter>\n"
    "names, for example TALVO_DRIVE_C=/srv/talvo.\n"
    "\n"
    "  --if-missing    change nothing when PATH holds a sound routine library\n"
    "                  already; refuse any other file there\n"
    "  -n, --dry-run   make every check, say what would change, create nothing\n"
    "  -h, --help      show this help and exit\n"
    "  -V, --version   show the version and exit\n"
    "\n"
    "Exit status: 0 when the file was created (or, with --if-missing, was there\n"
    "already), 1 for any other ending, 2 when the command line is wrong.\n"
    "The reason for a failure goes to standard error. See libinit(1).\n";

}  // namespace libinit
