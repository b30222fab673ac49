#include "dos/process.h"
#include "libinit/libinit_run.h"

int main() {
  dos_start_up("libinit");
  run_libinit();
}
