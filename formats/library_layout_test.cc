/*
 * Compares each builder's output with the expected images of the fixtures, then tries
 * fill_bit_field on its own. Every block starts out filled with a byte that is not zero, so a byte
 * left untouched can be told from one that was cleared.
 */
#include "formats/library_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/fixtures/expected_library.h"
#include "tests/support/byte_compare.h"

namespace {

using image = std::array<std::uint8_t, block_size>;

std::vector<std::uint8_t> bytes_of(const image& block) { return {block.begin(), block.end()}; }

}  // namespace

TEST(library_layout, lays_out_each_block_byte_for_byte_over_any_earlier_contents) {
  image block;
  block.fill(0xAA);
  lay_out_header_block(block);
  EXPECT_TRUE(same_bytes(fixtures::expected_library::block(fixtures::expected_library::header_prefix,
                                                           fixtures::expected_library::header_rest),
                         bytes_of(block)));
  // Filled afresh, since the zeros of the block before would hide a missing clear.
  block.fill(0xAA);
  lay_out_bitmap_block(block);
  EXPECT_TRUE(same_bytes(fixtures::expected_library::block(fixtures::expected_library::bitmap_prefix,
                                                           fixtures::expected_library::bitmap_rest),
                         bytes_of(block)));
  block.fill(0xAA);
  lay_out_p_block(block);
  EXPECT_TRUE(same_bytes(
      fixtures::expected_library::block(fixtures::expected_library::p_prefix, fixtures::expected_library::p_rest),
      bytes_of(block)));
}

TEST(library_layout, the_bit_field_fill_leaves_bytes_1_to_7_alone) {
  image block;
  block.fill(0x11);
  fill_bit_field(block);
  EXPECT_EQ('B', block[0]);
  EXPECT_TRUE(same_bytes(std::vector<std::uint8_t>(7, 0x11), {block.begin() + 1, block.begin() + 8}));
  // Byte 8 is 0xFF here too: lay_out_bitmap_block lowers it to 0x1F only after this fill. 1024 - 8
  // gives the 1016 bytes, and 1016 * 8 the 8128 bits.
  EXPECT_TRUE(same_bytes(std::vector<std::uint8_t>(1016, 0xFF), {block.begin() + 8, block.end()}));
  EXPECT_EQ(8128u, bit_field_bits);
}
