#include "cfgtalvo/dialogue.h"
#include "cfgtalvo/usage.h"
#include "dos/command_line.h"
#include "dos/process.h"

int main(int argc, char** argv) {
  dos_start_up("cfgtalvo");
  if (answer_command_line(argc, argv, cfgtalvo::cfgtalvo_usage)) dos_exit(0);
  dos_exit(cfgtalvo::run_cfgtalvo());
}
