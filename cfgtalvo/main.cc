#include <string_view>
#include <vector>

#include "cfgtalvo/options.h"
#include "dos/process.h"

int main(int argc, char** argv) {
  dos_start_up("cfgtalvo");
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  dos_exit(cfgtalvo::run_command_line(arguments));
}
