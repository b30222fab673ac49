/*
 * Turns bytes into UTF-8 text and back, each byte standing for the code point of the same value.
 * Going back fails as a whole on the first character that is above 255 or malformed, so a caller
 * never gets part of the bytes.
 */
#include "formats/json_bytes.h"

namespace {

constexpr unsigned ascii_end = 0x80;
constexpr unsigned two_byte_lead = 0xC0;
constexpr unsigned continuation = 0x80;
constexpr unsigned six_bits = 0x3F;

}  // namespace

std::string code_points_of(std::span<const std::uint8_t> bytes) {
  std::string text;
  // Only a lower bound, as bytes from 0x80 up take two characters.
  text.reserve(bytes.size());
  for (const std::uint8_t b : bytes) {
    if (b < ascii_end) {
      text += static_cast<char>(b);
      continue;
    }
    // The top two bits go into the lead and the low six into the next byte: 0xE9 becomes 0xC3
    // 0xA9.
    text += static_cast<char>(two_byte_lead | (b >> 6));
    text += static_cast<char>(continuation | (b & six_bits));
  }
  return text;
}

// Code points 128 to 255 are the two-byte forms led by 0xC2 and 0xC3.
std::optional<std::vector<std::uint8_t>> bytes_of_code_points(std::string_view utf8) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(utf8[i]);
    if (c < ascii_end) {
      bytes.push_back(c);
      continue;
    }
    // The length is tested before the next byte is read. Leads 0xC0 and 0xC1 are refused too,
    // since they would spell values below 128 in two bytes.
    if ((c != 0xC2 && c != 0xC3) || i + 1 >= utf8.size()) return std::nullopt;
    const auto next = static_cast<std::uint8_t>(utf8[++i]);
    if ((next & ~six_bits) != continuation) return std::nullopt;
    // 0xC3 0xA9 gives 3 x 64 + 41 = 233, which is 0xE9.
    bytes.push_back(static_cast<std::uint8_t>(((c & 0x1F) << 6) | (next & six_bits)));
  }
  return bytes;
}
