#include "dos/command_line.h"
#include "dos/process.h"
#include "libinit/libinit_run.h"
#include "libinit/usage.h"

int main(int argc, char** argv) {
  dos_start_up("libinit");
  if (answer_command_line(argc, argv, libinit::libinit_usage)) dos_exit(0);
  libinit::run_libinit();
}
