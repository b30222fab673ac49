/*
 * Starts the process, runs the command line and exits with its status.
 */
#include "dbmake/options.h"
#include "dos/command_line.h"
#include "dos/process.h"

int main(int argc, char** argv) {
  dos_start_up("dbmake");
  dos_exit(dbmake::run_command_line(dos_arguments(argc, argv)));
}
