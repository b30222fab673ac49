/*
 * Starts the DOS layer, then passes the arguments on.
 */
#include "dos/command_line.h"
#include "dos/process.h"
#include "libinit/options.h"

int main(int argc, char** argv) {
  dos_start_up("libinit");
  dos_exit(libinit::run_command_line(dos_arguments(argc, argv)));
}
