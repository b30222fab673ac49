// The one form of a reason on standard error, on every host:
// "program: file: reason", ended by the host's line end: "\n" alone on
// POSIX, "\r\n" on Windows, as its transcripts end their lines.
#pragma once

#include <string>
#include <string_view>

#include "dos/internal/program_name.h"
#include "dos/visible_text.h"

inline std::string report_line(std::string_view file, std::string_view reason, std::string_view line_end = "\n") {
  std::string line = program_name();
  line += ": ";
  append_visibly(line, file);
  line += ": ";
  append_visibly(line, reason);
  line += line_end;
  return line;
}
