// Text from outside (a typed name, a path) made safe to show on one line.
#pragma once

#include <string>
#include <string_view>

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
