#include <string_view>
#include <vector>

#include "cfgtalvo/cfgtalvo_run.h"
#include "cfgtalvo/option_mode.h"
#include "dos/process.h"

int main(int argc, char** argv) {
  dos_start_up("cfgtalvo");
  if (argc <= 1) dos_exit(cfgtalvo::run_cfgtalvo());
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  dos_exit(cfgtalvo::run_option_mode(arguments));
}
