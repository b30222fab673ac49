/*
 * Holds the block builders to the exact bytes of the layout. Buffers are mostly filled with 0xAA
 * first, so a byte a builder leaves out shows up as non-zero. The last bytes are compared one by
 * one and the long zero stretches by counting, with literal offsets so that a wrong offset
 * constant is noticed too.
 */
#include "formats/database_layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/byte_compare.h"

namespace {

std::vector<std::uint8_t> bytes_of(const block_image& block, std::size_t from, std::size_t to) {
  return std::vector<std::uint8_t>(block.begin() + static_cast<std::ptrdiff_t>(from),
                                   block.begin() + static_cast<std::ptrdiff_t>(to));
}

// Counts over `from` up to but not including `to`.
std::size_t non_zero_bytes(const block_image& block, std::size_t from, std::size_t to) {
  std::size_t n = 0;
  for (std::size_t i = from; i < to; ++i) n += block[i] != 0 ? 1 : 0;
  return n;
}

}  // namespace

TEST(database_layout, first_map_block_for_three_maps) {
  block_image block;
  block.fill(0xAA);  // every byte must be written
  build_first_map_block(block, 3);
  const std::vector<std::uint8_t> tail{
      0x00, 0x00, 0x00, 0x00,  // 1012-1015: field at 1012
      0x00, 0x00,              // 1016-1017: lower half of the field at 1016
      0xFE, 0x01,              // 1018-1019: free count 510
      0x01,                    // 1020: own type, map block
      0x00,                    // 1021
      0x03, 0x00,              // 1022-1023: map count 3
  };
  // The tail, the two type table entries and the zero stretch from 2 to 1011 together cover all
  // 1024 bytes.
  EXPECT_TRUE(same_bytes(tail, bytes_of(block, 1012, 1024)));
  EXPECT_EQ(1, block[0]);  // block 0 is a map block
  EXPECT_EQ(2, block[1]);  // block 1 is the global directory
  EXPECT_EQ(0u, non_zero_bytes(block, 2, 1012));
  EXPECT_TRUE(is_map_block(block));
  EXPECT_EQ(3, map_count_of(block));
}

TEST(database_layout, later_map_block) {
  block_image block;
  block.fill(0xAA);
  build_later_map_block(block);
  const std::vector<std::uint8_t> tail{
      0x00, 0x00, 0x00, 0x00,  // field at 1012
      0x00, 0x00,              // lower half of the field at 1016
      0xFF, 0x01,              // free count 511
      0x01,                    // own type
      0x00,                    // 1021
      0x00, 0x00,              // map count: only block 0 keeps one
  };
  EXPECT_TRUE(same_bytes(tail, bytes_of(block, 1012, 1024)));
  EXPECT_EQ(1, block[0]);
  // Starts at byte 1, not 2 as for block 0: a later group has no directory, so its second block is
  // free.
  EXPECT_EQ(0u, non_zero_bytes(block, 1, 1012));
}

TEST(database_layout, global_directory_block_has_one_non_zero_byte) {
  block_image block;
  block.fill(0xAA);
  build_directory_block(block);
  EXPECT_EQ(2, block[1020]);
  // Together with the line above this fixes both the value and the place of the only byte set. The
  // type table of this block is empty, so it cannot pass for a map block.
  EXPECT_EQ(1u, non_zero_bytes(block, 0, 1024));
  EXPECT_FALSE(is_map_block(block));
}

// The count wraps in both directions, so taking off the maps just added restores the old value
// even across 65535.
TEST(database_layout, map_count_keeps_sixteen_bits) {
  block_image block{};
  build_first_map_block(block, 65535);
  add_to_map_count(block, 3);  // wraps
  EXPECT_EQ(2, map_count_of(block));
  // The low byte comes first, and the wrap must also clear the high byte, which was 0xFF before.
  EXPECT_EQ(0x02, block[1022]);
  EXPECT_EQ(0x00, block[1023]);
  add_to_map_count(block, -3);
  EXPECT_EQ(65535, map_count_of(block));
  build_first_map_block(block, 0x10203);  // only the low 16 bits are kept
  EXPECT_EQ(0x0203, map_count_of(block));
}

// Tries the four combinations of the two marks; only both together make a map block.
TEST(database_layout, a_map_block_needs_both_of_its_marks) {
  block_image block{};
  EXPECT_FALSE(is_map_block(block));
  block[0] = 1;
  EXPECT_FALSE(is_map_block(block));
  block[0] = 0;
  block[1020] = 1;
  EXPECT_FALSE(is_map_block(block));
  block[0] = 1;
  EXPECT_TRUE(is_map_block(block));
}

TEST(database_layout, block_positions_reach_the_last_addressable_block) {
  EXPECT_EQ(0, block_position(0));
  EXPECT_EQ(524288, block_position(512));
  // 2097151 x 1024. The block ends at byte 2147483647, the largest signed 32-bit value, so the
  // position of one more block would overflow.
  EXPECT_EQ(2147482624, block_position(max_blocks - 1));
  EXPECT_EQ(4096, max_maps);
}
