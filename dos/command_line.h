// The programs' command lines: one scanner, one version line and one form
// of a usage error for all four, so that a script meets the same rules
// everywhere. Without arguments each program runs its dialogue; what an
// option means is each program's own.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A wrong command line: nothing was opened.
inline constexpr int usage_error_status = 2;

// Writes "program: subject: problem; try 'program --help'" on standard
// error, one line, and gives usage_error_status.
int dos_usage_error(std::string_view subject, std::string_view problem);

// "<program> (TALVO file utilities) <version>\n", with the name given to
// dos_start_up.
std::string version_line();

// The arguments after the program's name, as main is given them.
std::vector<std::string_view> dos_arguments(int argc, char** argv);

// Walks a command line (the arguments after the program's name). "--" ends
// the options; "-" alone and every argument after "--" are operands.
struct command_line_scan {
  std::span<const std::string_view> arguments;
  std::size_t next = 0;
  bool options_done = false;
};

struct scanned_argument {
  bool is_option = false;
  // An option's name with its dashes ("--set", "-n"); an operand's text.
  std::string_view name;
  // What was joined to the option: "--set=X" gives "X", "-CDIR" gives
  // "DIR". An option that takes no value must refuse one.
  std::optional<std::string_view> joined;
};

// The next argument, or nullopt at the end of the line.
std::optional<scanned_argument> scan_next(command_line_scan& scan);

// The value of an option that takes one: the joined text, or else the next
// argument whatever it looks like (so "-C -x" names the folder "-x");
// nullopt when the line ends first.
std::optional<std::string_view> take_value(command_line_scan& scan, const scanned_argument& option);

// The argument as it was typed ("-xyz", "--frob=1"), to name it in a
// usage error.
std::string as_typed(const scanned_argument& argument);

// Whether `argument` is the option spelt `long_name` ("--maps") or, when
// one is given, `short_name` ("-n").
bool option_is(const scanned_argument& argument, std::string_view long_name, std::string_view short_name = {});

// --help (-h) and --version (-V), which every program takes wherever they
// come on its line, as soon as they are met: writes `usage` or the version
// line to standard output as they stand and gives status 0; joined to a
// value ("--help=x") gives the usage error. Nothing for any other argument.
// Either way the caller ends with the status given, before any file is
// opened.
std::optional<int> answer_help_or_version(const scanned_argument& argument, std::string_view usage);
