// What `dbmake --help` prints.
#pragma once

#include <string_view>

namespace dbmake {

// Holds the help as one compile-time string, glued from adjacent literals, so a line of help
// breaks only where a literal has its \n. The text is plain bytes with bare line feeds, not a
// format: the doubled backslash in the printf example shows as '2\n', which the shell's printf
// then turns into the answer line. The limits and option spellings are only words here and must be
// changed together with the code that enforces them.
inline constexpr std::string_view dbmake_usage =
    "Usage: dbmake [-C DIR] [--add N | --maps N] [-n]\n"
    "       dbmake [--help | --version]\n"
    "Creates database.dat, the TALVO interpreter's database file, in the current\n"
    "directory, or lengthens it, by a number of maps (512 blocks of 1024 bytes).\n"
    "\n"
    "Without --add or --maps, dbmake asks its one question, the number of maps,\n"
    "on the console. From a script, give the answer as a line on standard input:\n"
    "  printf '2\\n' | dbmake\n"
    "With --add or --maps it asks nothing and writes one line saying what it did.\n"
    "\n"
    "  --add N               add N maps (1 to 4096); a missing file is created\n"
    "  --maps N              make the database N maps long (1 to 4096): create it,\n"
    "                        expand it by the difference, or change nothing when\n"
    "                        it has N already; a longer database is refused\n"
    "  -C, --directory=DIR   work on database.dat in DIR\n"
    "  -n, --dry-run         make every check, say what would change, write nothing\n"
    "  -h, --help            show this help and exit\n"
    "  -V, --version         show the version and exit\n"
    "\n"
    "Exit status: 0 when the file was created or expanded (or, by options, was\n"
    "already as asked), 1 for any other ending, 2 when the command line is wrong.\n"
    "The reason for a failure goes to standard error. See dbmake(1).\n";

}  // namespace dbmake
