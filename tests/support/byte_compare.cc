/*
 * Finds the first byte where two texts part and reports it with an escaped excerpt of each side,
 * so that control characters show up in a failure message instead of acting on the terminal. The
 * vector overload copies both sides into strings and hands them to the string_view overload, which
 * does the comparing. No state is kept between calls.
 */
#include "tests/support/byte_compare.h"

#include <algorithm>
#include <cstdio>

std::string escaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    switch (c) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\a':
        out += "\\a";
        break;
      case '\0':
        out += "\\0";
        break;
      case '\\':
        out += "\\\\";
        break;
      default: {
        const auto byte = static_cast<unsigned char>(c);
        // Going through unsigned char keeps bytes from 0x80 up from turning negative where char is
        // signed: 0xE9 becomes 233 and is written as \xE9.
        if (byte < 32 || byte >= 127) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", byte);
          out += hex;
        } else {
          out += c;
        }
      }
    }
  }
  return out;
}

::testing::AssertionResult same_bytes(std::string_view expected, std::string_view actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  // The four-iterator form stops at the shorter side's end, so "abc" against "abcd" differs at
  // offset 3.
  const auto mismatch = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  const auto at = static_cast<std::size_t>(mismatch.first - expected.begin());
  const std::size_t from = at > 40 ? at - 40 : 0;
  // Shows up to 80 bytes from at most 40 before the difference: a mismatch at 100 shows offsets 60
  // to 139.
  auto around = [&](std::string_view s) { return from >= s.size() ? std::string() : escaped(s.substr(from, 80)); };
  return ::testing::AssertionFailure() << "bytes differ at offset " << at << " (expected " << expected.size()
                                       << " bytes, got " << actual.size() << ")\n  expected from offset " << from
                                       << ": \"" << around(expected) << "\"\n  actual   from offset " << from << ": \""
                                       << around(actual) << "\"";
}

std::string as_string(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<std::uint8_t> as_bytes(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

::testing::AssertionResult same_bytes(const std::vector<std::uint8_t>& expected,
                                      const std::vector<std::uint8_t>& actual) {
  return same_bytes(as_string(expected), as_string(actual));
}
