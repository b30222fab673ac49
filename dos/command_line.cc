/*
 * Splits a command line into options and operands, one argument per scan_next call, with a cursor
 * that take_value moves on when an option's value is the next argument. A caller therefore takes
 * the value before it scans again. Names and values are views into the argument text, which must
 * outlive them.
 */
#include "dos/command_line.h"

#include "dos/internal/console_device.h"
#include "dos/internal/program_name.h"
#include "dos/report.h"

#ifndef TALVO_VERSION
// Must be a string literal, since version_line joins it to its neighbours at compile time.
#define TALVO_VERSION "unknown"
#endif

namespace {

constexpr std::string_view suite = "TALVO file utilities";

}  // namespace

// With argc 0 there is no name to skip, and argv + 1 would start past the end.
std::vector<std::string_view> dos_arguments(int argc, char** argv) { return {argv + (argc > 0 ? 1 : 0), argv + argc}; }

int dos_usage_error(std::string_view subject, std::string_view problem) {
  dos_report(subject, std::string(problem) + "; try '" + program_name() + " --help'");
  return usage_error_status;
}

std::string version_line() { return program_name() + " (" + std::string(suite) + ") " TALVO_VERSION "\n"; }

std::optional<scanned_argument> scan_next(command_line_scan& scan) {
  while (scan.next < scan.arguments.size()) {
    const std::string_view a = scan.arguments[scan.next++];
    // The length test sends "" and "-" to the operands before a[1] is read.
    if (scan.options_done || a.size() < 2 || a[0] != '-') return scanned_argument{false, a, std::nullopt};
    if (a == "--") {
      scan.options_done = true;
      continue;
    }
    if (a[1] == '-') {
      const std::size_t equals = a.find('=');
      if (equals == std::string_view::npos) return scanned_argument{true, a, std::nullopt};
      // Only the first '=' splits: "--set=a=b" gives "a=b", and "--set=" gives an empty value that
      // still counts as joined.
      return scanned_argument{true, a.substr(0, equals), a.substr(equals + 1)};
    }
    if (a.size() == 2) return scanned_argument{true, a, std::nullopt};
    // Short options do not bundle: "-xyz" is "-x" with the value "yz".
    return scanned_argument{true, a.substr(0, 2), a.substr(2)};
  }
  return std::nullopt;
}

std::optional<std::string_view> take_value(command_line_scan& scan, const scanned_argument& option) {
  if (option.joined) return option.joined;
  if (scan.next >= scan.arguments.size()) return std::nullopt;
  return scan.arguments[scan.next++];
}

std::string as_typed(const scanned_argument& argument) {
  std::string typed(argument.name);
  if (!argument.joined) return typed;
  if (argument.name.starts_with("--")) typed += '=';
  return typed + std::string(*argument.joined);
}

bool option_is(const scanned_argument& argument, std::string_view long_name, std::string_view short_name) {
  return argument.is_option && (argument.name == long_name || (!short_name.empty() && argument.name == short_name));
}

std::optional<int> answer_help_or_version(const scanned_argument& argument, std::string_view usage) {
  const bool help = option_is(argument, "--help", "-h");
  if (!help && !option_is(argument, "--version", "-V")) return std::nullopt;
  // Tested before anything is written, so a refused "--help=x" puts no help on standard output.
  if (argument.joined) return dos_usage_error(argument.name, "takes no value");
  if (help) {
    console_device_write(usage);
  } else {
    console_device_write(version_line());
  }
  return 0;
}
