// DBMAKE: creates "database.dat" in the current directory, or appends maps
// to it, in one dialogue on the console.
#pragma once

namespace dbmake {

inline constexpr int exit_grown = 0;      // the database was created or expanded
inline constexpr int exit_not_grown = 1;  // any other ending; the file is as it was

// One whole run; gives the exit status. Safe to call again and again.
int run_dbmake();

}  // namespace dbmake
