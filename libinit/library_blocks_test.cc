/*
 * Checks the shared block buffer against expected bytes after each build, always dirtying it first
 * so that leftovers of an earlier block would show.
 */
#include "libinit/library_blocks.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/fixtures/expected_library.h"
#include "tests/support/byte_compare.h"

using namespace libinit;

namespace {

// Copies the buffer, as the next build overwrites what the span shows.
std::vector<std::uint8_t> built() { return {block_buffer().begin(), block_buffer().end()}; }

}  // namespace

TEST(libinit_layout, builds_each_block_byte_for_byte_over_any_earlier_contents) {
  // Each build starts from whatever the buffer held, here the bitmap's 0xFF.
  build_bitmap_block();
  build_header_block();
  EXPECT_TRUE(same_bytes(fixtures::expected_library::block(fixtures::expected_library::header_prefix,
                                                           fixtures::expected_library::header_rest),
                         built()));
  build_bitmap_block();
  EXPECT_TRUE(same_bytes(fixtures::expected_library::block(fixtures::expected_library::bitmap_prefix,
                                                           fixtures::expected_library::bitmap_rest),
                         built()));
  // Puts 0xFF back before the last build; without it the P block would be laid over the bitmap
  // just compared only by luck of order.
  build_bitmap_block();
  build_p_block();
  EXPECT_TRUE(same_bytes(
      fixtures::expected_library::block(fixtures::expected_library::p_prefix, fixtures::expected_library::p_rest),
      built()));
}

TEST(libinit_layout, clearing_zeroes_the_whole_buffer) {
  build_bitmap_block();  // 0xFF in most bytes
  // Over a buffer already zero this check would prove nothing.
  clear_block_buffer();
  EXPECT_TRUE(same_bytes(std::vector<std::uint8_t>(1024, 0), built()));
}
