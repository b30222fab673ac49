// Checks of database.dat against the invariants of its layout
// (formats/database_layout.h), for a file made by DBMAKE:
//
// - the file is a whole number of blocks and ends within block 2,097,151;
// - groups lie where DBMAKE puts them: the first at block 0; the group
//   whose map block is block g spans g..g+511, and the next starts at g+512
//   when a map block is there, else at the first later block that is a
//   sound map block, since an expansion starts its groups at the old end
//   whatever it was (blocks between groups, or after the last, belong to
//   none and are no fault);
// - every map block has 1 in byte 0 of its type table and in its own type,
//   and a free count equal to the zero entries of its type table;
// - block 0's map count equals the groups found, modulo 65536;
// - the last group is whole;
// - block 0's type table lists block 1 as the global directory (2), and
//   block 1's own type is 2.
//
// The checks work from what a reader takes from the file: its length, block
// 0, block 1 and the blocks the group finder asks for (the first block of
// every group, and each block of a stretch that no group heads), so that a
// 2 GiB file of whole groups is checked by reading 4097 blocks. Whether the blocks that type tables call
// free are all zero needs every block: scan_free_blocks takes them in file
// order, in chunks of any size, and scan_zero_blocks the runs a reader knows
// to be zero without reading them (the holes of a file).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/database_layout.h"
#include "formats/layout_problem.h"

inline constexpr std::string_view problem_past_last_block = "past_last_block";
inline constexpr std::string_view problem_map_block_missing = "map_block_missing";
inline constexpr std::string_view problem_table_type = "map_block_table_type";
inline constexpr std::string_view problem_own_type = "map_block_own_type";
inline constexpr std::string_view problem_free_count = "free_count";
inline constexpr std::string_view problem_group_cut_short = "group_cut_short";
inline constexpr std::string_view problem_map_count = "map_count";
inline constexpr std::string_view problem_directory_entry = "directory_entry";
inline constexpr std::string_view problem_directory_own_type = "directory_own_type";
inline constexpr std::string_view problem_free_block_not_zero = "free_block_not_zero";

// What the first block of a group holds.
struct map_block_state {
  std::int32_t block = 0;
  std::uint8_t table_type = 0;     // byte 0 of the type table
  std::uint8_t own_type = 0;       // byte 1020
  std::uint16_t free_count = 0;    // bytes 1018-1019
  std::uint16_t free_entries = 0;  // zero entries of the type table
};

map_block_state map_block_state_of(const_block_span block, std::int32_t number);

// Either mark of a map block is there: a map block, though perhaps a damaged
// one. A block with neither is no map block.
inline bool holds_map_block(const map_block_state& state) {
  return state.table_type == map_block_type || state.own_type == map_block_type;
}

// Both marks, and a free count equal to the zero entries of the type table.
bool map_block_sound(const_block_span block);

struct database_facts {
  std::int64_t length = 0;                         // bytes
  std::uint16_t map_count = 0;                     // block 0's
  std::uint8_t directory_entry = 0;                // block 0's type table entry for block 1
  std::optional<std::uint8_t> directory_own_type;  // block 1's, when the file holds block 1
  std::vector<map_block_state> group_starts;       // as group_finder found them
  // The first block of the first stretch that no group heads, where the
  // next group would have started (-1: none).
  std::int64_t first_gap = -1;
};

// Finds the groups of a file, one block at a time: the caller reads the
// block that block_wanted names and hands it to see_block, until
// block_wanted gives -1.
struct group_finder {
  std::int64_t blocks = 0;  // whole blocks of the file
  std::int64_t next = 0;
  bool in_gap = false;  // looking, block by block, for the next group
  std::int64_t first_gap = -1;
  std::vector<map_block_state> groups;
};

group_finder start_group_finder(std::int64_t length);
std::int64_t block_wanted(const group_finder& finder);
void see_block(group_finder& finder, const_block_span block);

// The whole blocks of a file of `length` bytes, up to the last addressable one.
std::int64_t whole_blocks_of(std::int64_t length);

struct database_usage {
  std::int32_t groups = 0;  // group starts that hold a map block
  std::int64_t in_use = 0;  // their type tables' non-zero entries
  std::int64_t free = 0;    // and zero entries
};

database_usage usage_of(const database_facts& facts);

// Every departure from the invariants above, in file order but block 0's
// map count last.
std::vector<layout_problem> check_database(const database_facts& facts);

// The facts of a whole file held in memory (block 0 included), read as
// talvoinfo reads them from disk.
database_facts database_facts_of(std::span<const std::uint8_t> image);

// Block 0 counts no group whose map block is missing: the groups found are
// as many as it counts. True for a file whose block 0 is not a map block:
// it counts nothing.
bool counted_groups_present(std::span<const std::uint8_t> image);

// The check's words for a map count that the groups found do not match,
// when they do not.
std::optional<std::string> map_count_mismatch(const database_facts& facts);

// The type table of the group being scanned.
struct free_block_scan {
  std::array<std::uint8_t, type_table_entries> table{};
  bool table_known = false;  // the group's first block holds a map block
};

// Checks whole blocks `blocks`, which start at block `first`, given in file
// order from block 0 on: each block that its group's type table calls free
// must be zero.
void scan_free_blocks(free_block_scan& scan, std::span<const std::uint8_t> blocks, std::int32_t first,
                      std::vector<layout_problem>& problems);

// Takes `count` blocks from block `first` on, in their place in file order,
// that are known to hold only zeros: none is a problem, and a group that
// starts among them has no type table.
void scan_zero_blocks(free_block_scan& scan, std::int32_t first, std::int32_t count);
