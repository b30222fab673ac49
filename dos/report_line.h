// The one form of a reason on standard error, on every host:
// "program: file: reason", ended by "\n" alone so that scripts read the
// same bytes everywhere.
#pragma once

#include <string>
#include <string_view>

#include "dos/program_name.h"

inline std::string report_line(std::string_view file, std::string_view reason) {
  std::string line = program_name();
  line += ": ";
  line += file;
  line += ": ";
  line += reason;
  line += '\n';
  return line;
}
