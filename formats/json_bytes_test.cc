/*
 * Checks that all 256 byte values survive the trip to UTF-8 and back, and that text which does not
 * stand for bytes is refused.
 */
#include "formats/json_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(json_bytes, every_byte_is_one_code_point_and_comes_back) {
  std::vector<std::uint8_t> all;
  for (unsigned b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));
  const std::string text = code_points_of(all);
  // Values below 128 take one byte of text and the other 128 take two, 384 in all.
  EXPECT_EQ(128u + 2 * 128u, text.size());
  EXPECT_EQ("\xC3\xA9", code_points_of(std::vector<std::uint8_t>{0xE9}));
  EXPECT_EQ(all, bytes_of_code_points(text));
}

TEST(json_bytes, a_code_point_above_255_or_broken_text_has_no_bytes) {
  EXPECT_FALSE(bytes_of_code_points("\xC4\x80"));      // U+0100
  EXPECT_FALSE(bytes_of_code_points("\xE2\x82\xAC"));  // the euro sign
  EXPECT_FALSE(bytes_of_code_points("\xC3"));          // cut short
  // 0x41 is a plain letter: its top bits are 01, where a continuation byte has 10.
  EXPECT_FALSE(bytes_of_code_points("\xC3\x41"));      // no continuation
  EXPECT_EQ(std::vector<std::uint8_t>{}, bytes_of_code_points(""));
}
