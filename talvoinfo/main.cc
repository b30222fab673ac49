/*
 * Starts the DOS layer, runs the command line and exits with the status it gives.
 */
#include "dos/command_line.h"
#include "dos/process.h"
#include "talvoinfo/options.h"
#include "talvoinfo/talvoinfo_run.h"

int main(int argc, char** argv) {
  dos_start_up("talvoinfo");
  dos_set_lost_output_status(talvoinfo::exit_trouble);  // 1 means problems found
  dos_exit(talvoinfo::run_command_line(dos_arguments(argc, argv)));
}
