// DBMAKE: creates "database.dat" in the current directory, or appends maps
// to it, in one dialogue on the console.
#pragma once

#include <cstdint>

namespace dbmake {

inline constexpr int exit_grown = 0;      // the database was created or expanded
inline constexpr int exit_unchanged = 0;  // by options: already as asked, or a dry run that would succeed
inline constexpr int exit_not_grown = 1;  // any other ending; the file is as it was

// Where the number of maps comes from.
enum class count_source : std::uint8_t {
  question,  // the dialogue asks for it
  add,       // --add N: N maps more
  total,     // --maps N: N maps in all, by block 0's map count
};

// What one run is asked to do. Given by options, the count is 1 to max_maps
// and the transcript is left unwritten: standard output gets one line that
// says what was done, "database.dat: " and then:
//   created with N maps
//   expanded from M to N maps
//   already N maps; nothing changed
//   would create with N maps             (dry run)
//   would expand from M to N maps        (dry run)
//   would first undo an unfinished run   (dry run)
// A refusal's reason goes to standard error, as in the dialogue.
struct run_request {
  count_source count_from = count_source::question;
  std::int32_t maps = 0;
  // Every check up to the first write, then the line; nothing written, no
  // lock left, no rollback record made.
  bool dry_run = false;
};

// One whole run; gives the exit status. Safe to call again and again.
int run_dbmake_with(const run_request& request);

// The dialogue: run_dbmake_with a count asked on the console.
inline int run_dbmake() { return run_dbmake_with({}); }

}  // namespace dbmake
