#include "dos/command_line.h"

#include <string>

#include "dos/console_device.h"
#include "dos/program_name.h"

namespace {

constexpr std::string_view suite = "TALVO file utilities";
constexpr std::string_view version = TALVO_VERSION;

}  // namespace

bool answer_command_line(int argc, const char* const* argv, std::string_view usage) {
  if (argc != 2) return false;
  const std::string_view option = argv[1];
  if (option == "--help" || option == "-h") {
    console_device_write(usage);
    return true;
  }
  if (option == "--version" || option == "-V") {
    console_device_write(program_name() + " (" + std::string(suite) + ") " + std::string(version) + "\n");
    return true;
  }
  return false;
}
