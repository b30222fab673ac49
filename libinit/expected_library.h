// What a new routine library file must hold, written out by hand for the
// tests: the first 34 bytes of each block, then what fills the rest.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace expected_library {

// Just long enough for the header's last field, the two bytes at 32 and 33. An array given fewer
// bytes than this is padded with zeros without an error, so a byte dropped from a table below
// shows up only as a wrong comparison.
inline constexpr std::size_t prefix_size = 34;

// 16-bit values stand low byte first: 0x00, 0x04 at offset 8 is 0x0400, or 1024, and 0x0B, 0x00 is
// 11.
inline constexpr std::array<std::uint8_t, prefix_size> header_prefix{
    0x48,                                                                          // 0: 'H'
    0x00, 0x00, 0x00, 0x00, 0x00,                                                  // 1..5
    0x00, 0x00,                                                                    // 6: block number 0
    0x00, 0x04,                                                                    // 8: 1024
    0x0B, 0x00,                                                                    // 10: 11
    0x02, 0x00,                                                                    // 12: P block number 2
    0x52, 0x46,                                                                    // 14: "RF"
    0x31, 0x2E, 0x31,                                                              // 16: "1.1"
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 19..31
    0x01, 0x00,                                                                    // 32: bitmap block number 1
};
inline constexpr std::uint8_t header_rest = 0x00;

// A clear bit marks a block in use, counted from the high end of the byte: 0x1F is 0001 1111, so
// the three clear bits are blocks 0, 1 and 2, and the set bits after them are blocks not in use.
inline constexpr std::array<std::uint8_t, prefix_size> bitmap_prefix{
    0x42,                                                                          // 0: 'B'
    0x00, 0x00, 0x00, 0x00, 0x00,                                                  // 1..5
    0x01, 0x00,                                                                    // 6: block number 1
    0x1F,                                                                          // 8: blocks 0, 1 and 2 in use
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // 9..21
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,        // 22..33
};
// The fill is 0xFF and not zero because a zero byte here would mark eight more blocks as in use.
inline constexpr std::uint8_t bitmap_rest = 0xFF;

// The 16-bit 1 at offset 9 follows a single 0xFF byte, so it is not aligned. A writer that padded
// it to offset 10 would differ from this table at both 9 and 10.
inline constexpr std::array<std::uint8_t, prefix_size> p_prefix{
    0x50,                                                                    // 0: 'P'
    0x00, 0x00, 0x00, 0x00, 0x00,                                            // 1..5
    0x02, 0x00,                                                              // 6: block number 2
    0xFF,                                                                    // 8
    0x01, 0x00,                                                              // 9: 16-bit 1 at the odd offset
    0x00, 0x00,                                                              // 11..12
    0x4D,                                                                    // 13: 'M'
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,                          // 14..21: eight blanks
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 22..33
};
inline constexpr std::uint8_t p_rest = 0x00;

// Starts with a block full of the fill byte and lays the prefix over its front, so bytes 34 to
// 1023, 990 of them, keep the fill.
inline std::vector<std::uint8_t> block(const std::array<std::uint8_t, prefix_size>& prefix, std::uint8_t rest) {
  std::vector<std::uint8_t> bytes(1024, rest);
  std::copy(prefix.begin(), prefix.end(), bytes.begin());
  return bytes;
}

// The whole 3072-byte file.
inline std::vector<std::uint8_t> library() {
  std::vector<std::uint8_t> bytes;
  // The order is the file's layout: each block has to stand where the number at its offset 6 says,
  // the header at 0, the bitmap at 1024 and the P block at 2048.
  for (const auto& part :
       {block(header_prefix, header_rest), block(bitmap_prefix, bitmap_rest), block(p_prefix, p_rest)})
    bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

}  // namespace expected_library
