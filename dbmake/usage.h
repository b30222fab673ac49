// What `dbmake --help` prints.
#pragma once

#include <string_view>

namespace dbmake {

inline constexpr std::string_view dbmake_usage =
    "Usage: dbmake [--help | --version]\n"
    "Creates database.dat, the TALVO interpreter's database file, in the current\n"
    "directory, or lengthens it, by a number of maps (512 blocks of 1024 bytes).\n"
    "\n"
    "dbmake asks its one question, the number of maps, on the console. From a\n"
    "script, give the answer as a line on standard input:\n"
    "  printf '2\\n' | dbmake\n"
    "\n"
    "Exit status: 0 when the file was created or expanded, 1 for any other ending.\n"
    "The reason for a failure goes to standard error. See dbmake(1).\n";

}  // namespace dbmake
