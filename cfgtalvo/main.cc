#include "cfgtalvo/dialogue.h"
#include "dos/process.h"

int main() {
  dos_start_up("cfgtalvo");
  dos_exit(run_cfgtalvo());
}
