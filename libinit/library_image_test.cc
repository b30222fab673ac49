/*
 * Checks the library image against expected bytes twice: block by block through image_block, then
 * as one run of bytes.
 */
#include "libinit/library_image.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/fixtures/expected_library.h"
#include "tests/support/byte_compare.h"

using namespace libinit;

namespace {

// The image is held in a local because image_block returns a view into it; the bytes are copied
// out before it goes.
std::vector<std::uint8_t> built(std::uint16_t n) {
  const library_bytes image = library_image();
  return {image_block(image, n).begin(), image_block(image, n).end()};
}

}  // namespace

TEST(libinit_layout, builds_each_block_byte_for_byte) {
  EXPECT_TRUE(same_bytes(fixtures::expected_library::block(fixtures::expected_library::header_prefix,
                                                           fixtures::expected_library::header_rest),
                         built(header_block)));
  EXPECT_TRUE(same_bytes(fixtures::expected_library::block(fixtures::expected_library::bitmap_prefix,
                                                           fixtures::expected_library::bitmap_rest),
                         built(bitmap_block)));
  EXPECT_TRUE(same_bytes(
      fixtures::expected_library::block(fixtures::expected_library::p_prefix, fixtures::expected_library::p_rest),
      built(p_block)));
}

// Goes around image_block, so a block laid at the wrong offset shows even if image_block looked
// for it at that same offset.
TEST(libinit_layout, the_image_is_the_three_blocks_in_order) {
  const library_bytes image = library_image();
  EXPECT_TRUE(same_bytes(fixtures::expected_library::library(), std::vector<std::uint8_t>(image.begin(), image.end())));
}
