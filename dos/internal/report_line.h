// The one form of a reason on standard error, on every host:
// "program: file: reason", ended by the host's line end: "\n" alone on
// POSIX, "\r\n" on Windows, as its transcripts end their lines.
#pragma once

#include <string>
#include <string_view>

#include "dos/internal/program_name.h"

// Control characters (a newline or an Escape in a typed name) shown as
// cat -v shows them, ^J and ^[, so that a reason stays one line and the
// terminal takes nothing of it for a command.
inline void append_visibly(std::string& line, std::string_view text) {
  constexpr unsigned char del = 127;
  constexpr unsigned char caret_offset = 64;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < ' ' || byte == del) {
      line += '^';
      line += byte == del ? '?' : static_cast<char>(byte + caret_offset);
    } else {
      line += c;
    }
  }
}

inline std::string report_line(std::string_view file, std::string_view reason, std::string_view line_end = "\n") {
  std::string line = program_name();
  line += ": ";
  append_visibly(line, file);
  line += ": ";
  append_visibly(line, reason);
  line += line_end;
  return line;
}
