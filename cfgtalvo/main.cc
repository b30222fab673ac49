/*
 * Starts the DOS layer, then exits with the status run_command_line gives.
 */
#include "cfgtalvo/options.h"
#include "dos/command_line.h"
#include "dos/process.h"

int main(int argc, char** argv) {
  dos_start_up("cfgtalvo");
  dos_exit(cfgtalvo::run_command_line(dos_arguments(argc, argv)));
}
