#include <string_view>
#include <vector>

#include "dos/process.h"
#include "libinit/options.h"

int main(int argc, char** argv) {
  dos_start_up("libinit");
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  libinit::run_command_line(arguments);
}
