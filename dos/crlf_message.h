// One form for every fixed text the programs print: a '$'-ended message for
// dos_print_message. A text written, as C's text-mode output wrote them,
// with "\n" for each line end is turned into that form when compiled:
//
//   constexpr std::string_view title = crlf_message<"\nCreate\n">;
//   // the bytes "\r\nCreate\r\n$"
//
// so that what is printed is the constant's own bytes, whichever text's
// spelling it keeps.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace dos_detail {

// A string literal as a template argument.
template <std::size_t n>
struct text_literal {
  std::array<char, n - 1> chars{};
  // Implicit, so that a literal can stand as the argument.
  consteval text_literal(const char (&text)[n]) { std::copy_n(text, n - 1, chars.begin()); }
};

template <text_literal text>
consteval std::size_t crlf_size() {
  // The sentinel would end the message early.
  if (std::find(text.chars.begin(), text.chars.end(), '$') != text.chars.end()) throw "a message holds no '$'";
  return text.chars.size() + static_cast<std::size_t>(std::count(text.chars.begin(), text.chars.end(), '\n')) + 1;
}

template <text_literal text>
inline constexpr std::array<char, crlf_size<text>()> crlf_bytes = [] {
  std::array<char, crlf_size<text>()> out{};
  std::size_t at = 0;
  for (const char c : text.chars) {
    if (c == '\n') out[at++] = '\r';
    out[at++] = c;
  }
  out[at] = '$';
  return out;
}();

}  // namespace dos_detail

template <dos_detail::text_literal text>
inline constexpr std::string_view crlf_message{dos_detail::crlf_bytes<text>.data(),
                                               dos_detail::crlf_bytes<text>.size()};
