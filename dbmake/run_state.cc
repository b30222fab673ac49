#include "dbmake/run_state.h"

#include "dos/console.h"
#include "dos/report.h"

namespace dbmake {

run_state run;

bool new_database() { return run.old_blocks == 0; }

// By options, standard output gets one line about the file instead of the
// transcript.
void tell_outcome(const std::string& what) { dos_write_bytes(std::string(database_name) + ": " + what + "\n"); }

void close_database() {
  if (run.database != dos_handle::none) dos_close(run.database);
  run.database = dos_handle::none;
}

// Tells `message` on the console and the host's reason for `file`.
step refuse_with_reason(std::string_view message, std::string_view file) {
  dos_print_message(message);
  dos_report_last_error(file);
  return step::stop;
}

}  // namespace dbmake
