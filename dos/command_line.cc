#include "dos/command_line.h"

#include "dos/internal/console_device.h"
#include "dos/internal/program_name.h"
#include "dos/report.h"

#ifndef TALVO_VERSION
#define TALVO_VERSION "unknown"
#endif

namespace {

constexpr std::string_view suite = "TALVO file utilities";

}  // namespace

int dos_usage_error(std::string_view subject, std::string_view problem) {
  dos_report(subject, std::string(problem) + "; try '" + program_name() + " --help'");
  return usage_error_status;
}

std::string version_line() { return program_name() + " (" + std::string(suite) + ") " TALVO_VERSION "\n"; }

std::optional<scanned_argument> scan_next(command_line_scan& scan) {
  while (scan.next < scan.arguments.size()) {
    const std::string_view a = scan.arguments[scan.next++];
    if (scan.options_done || a.size() < 2 || a[0] != '-') return scanned_argument{false, a, std::nullopt};
    if (a == "--") {
      scan.options_done = true;
      continue;
    }
    if (a[1] == '-') {
      const std::size_t equals = a.find('=');
      if (equals == std::string_view::npos) return scanned_argument{true, a, std::nullopt};
      return scanned_argument{true, a.substr(0, equals), a.substr(equals + 1)};
    }
    if (a.size() == 2) return scanned_argument{true, a, std::nullopt};
    return scanned_argument{true, a.substr(0, 2), a.substr(2)};
  }
  return std::nullopt;
}

std::optional<std::string_view> take_value(command_line_scan& scan, const scanned_argument& option) {
  if (option.joined) return option.joined;
  if (scan.next >= scan.arguments.size()) return std::nullopt;
  return scan.arguments[scan.next++];
}

bool answer_command_line(int argc, const char* const* argv, std::string_view usage) {
  if (argc != 2) return false;
  const std::string_view option = argv[1];
  if (option == "--help" || option == "-h") {
    console_device_write(usage);
    return true;
  }
  if (option == "--version" || option == "-V") {
    console_device_write(version_line());
    return true;
  }
  return false;
}
