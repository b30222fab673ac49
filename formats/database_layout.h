// The database file "database.dat", as DBMAKE writes it.
//
// The file is a sequence of 1024-byte blocks; block n starts at byte
// n x 1024, computed in signed 32 bits, so at most 2,097,152 blocks can be
// addressed. Blocks come in groups of 512; the first block of every group is
// the group's map block. Integers are little-endian, packed.
//
// Map block:
//   bytes    0-511   type table: byte i is the type of block (this + i);
//                    byte 0 is the map block itself (1)
//   bytes  512-1011  zero
//   bytes 1012-1015  zero (32-bit field, the interpreter's)
//   bytes 1016-1017  zero (lower half of the 32-bit field at 1016)
//   bytes 1018-1019  free count: zero entries of the type table
//                    (510 in block 0, 511 in every other map block)
//   byte  1020       own type, 1
//   byte  1021       zero
//   bytes 1022-1023  map count: groups in the file (block 0), else 0
//
// Block 0 of a new database lists block 1, the global directory block, as
// type 2. The global directory block is all zero but its own type at byte
// 1020, which is 2. Every other block DBMAKE writes is 1024 zero bytes (a
// free block, type 0).
//
// An expansion by N maps appends N groups at the old end, block B, whatever
// B is, and then adds N to block 0's map count (modulo 65536); no other byte
// of the old file changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/block.h"

inline constexpr std::int32_t blocks_per_group = 512;
inline constexpr std::int64_t group_bytes = blocks_per_group * block_bytes;
inline constexpr std::int32_t max_blocks = 2'097'152;  // what signed 32-bit byte positions can address
inline constexpr std::int32_t max_maps = max_blocks / blocks_per_group;

inline constexpr std::int32_t first_map_block = 0;
inline constexpr std::int32_t global_directory_block = 1;

inline constexpr std::uint8_t free_block_type = 0;
inline constexpr std::uint8_t map_block_type = 1;
inline constexpr std::uint8_t directory_block_type = 2;

inline constexpr std::size_t type_table_offset = 0;
inline constexpr std::size_t type_table_entries = 512;
inline constexpr std::size_t free_count_offset = 1018;
inline constexpr std::size_t own_type_offset = 1020;
inline constexpr std::size_t map_count_offset = 1022;

inline constexpr std::uint16_t first_map_free_count = 510;  // the map block and the directory
inline constexpr std::uint16_t later_map_free_count = 511;

// Byte position of block n (n < max_blocks).
constexpr std::int32_t block_position(std::int32_t n) { return n * static_cast<std::int32_t>(block_size); }

void build_free_block(block_span block);
// Block 0 of a new database of `maps` groups (the count is kept to 16 bits).
void build_first_map_block(block_span block, std::int32_t maps);
// The map block of every group but a new database's first.
void build_later_map_block(block_span block);
void build_directory_block(block_span block);

// Whether `block` is marked as a map block in its own type table and type.
bool is_map_block(const_block_span block);

// Adds `maps` to the map count in 16-bit arithmetic; a negative `maps`
// takes them off again.
void add_to_map_count(block_span block, std::int32_t maps);
std::uint16_t map_count_of(const_block_span block);
void set_map_count(block_span block, std::uint16_t maps);
std::uint16_t free_count_of(const_block_span block);
