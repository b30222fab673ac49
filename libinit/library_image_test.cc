#include "libinit/library_image.h"

#include <gtest/gtest.h>

#include <vector>

#include "libinit/expected_library.h"
#include "tests/support/byte_compare.h"

using namespace libinit;

TEST(libinit_layout, builds_each_block_byte_for_byte) {
  const library_bytes image = library_image();
  const auto block = [&image](std::uint16_t n) {
    const auto bytes = image_block(image, n);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  };
  EXPECT_TRUE(same_bytes(expected_library::block(expected_library::header_prefix, expected_library::header_rest),
                         block(header_block)));
  EXPECT_TRUE(same_bytes(expected_library::block(expected_library::bitmap_prefix, expected_library::bitmap_rest),
                         block(bitmap_block)));
  EXPECT_TRUE(
      same_bytes(expected_library::block(expected_library::p_prefix, expected_library::p_rest), block(p_block)));
  EXPECT_TRUE(same_bytes(expected_library::library(), std::vector<std::uint8_t>(image.begin(), image.end())));
}
