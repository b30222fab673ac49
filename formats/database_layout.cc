/*
 * Writes and reads the fields of database blocks in memory. Each builder clears the whole block
 * before it sets its few non-zero bytes, so a buffer may hold anything beforehand; the functions
 * that change the map count touch only its two bytes.
 */
#include "formats/database_layout.h"

#include <algorithm>

#include "formats/little_endian.h"

namespace {

// Shared by both kinds of map block, which differ in the free count and in what
// build_first_map_block adds afterwards.
void build_map_block(block_span block, std::uint16_t free_count) {
  build_free_block(block);
  // Must follow the clearing above, which would wipe the marks and the count.
  block[type_table_offset] = map_block_type;
  put_u16(block, free_count_offset, free_count);
  block[own_type_offset] = map_block_type;
}

}  // namespace

void build_free_block(block_span block) { std::fill(block.begin(), block.end(), std::uint8_t{0}); }

void build_first_map_block(block_span block, std::int32_t maps) {
  build_map_block(block, first_map_free_count);
  block[type_table_offset + global_directory_block] = directory_block_type;
  put_u16(block, map_count_offset, static_cast<std::uint16_t>(maps));
}

void build_later_map_block(block_span block) { build_map_block(block, later_map_free_count); }

void build_directory_block(block_span block) {
  build_free_block(block);
  block[own_type_offset] = directory_block_type;
}

bool is_map_block(const_block_span block) {
  return block[type_table_offset] == map_block_type && block[own_type_offset] == map_block_type;
}

std::uint16_t map_count_of(const_block_span block) { return get_u16(block, map_count_offset); }

void add_to_map_count(block_span block, std::int32_t maps) {
  // The sum is made as an int and then cut to 16 bits: 65535 + 3 = 65538 is stored as 2, and
  // adding -3 gives 65535 again.
  put_u16(block, map_count_offset, static_cast<std::uint16_t>(map_count_of(block) + maps));
}

void set_map_count(block_span block, std::uint16_t maps) { put_u16(block, map_count_offset, maps); }

std::uint16_t free_count_of(const_block_span block) { return get_u16(block, free_count_offset); }
