// A place where a file departs from its layout, as the checks beside each
// layout find it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class problem_place : std::uint8_t { block, byte };

struct layout_problem {
  std::string_view name;  // lower_snake_case, stable: scripts match on it
  problem_place place = problem_place::block;
  std::int64_t at = 0;  // the block number or byte offset in the file
  std::string text;     // for a person, without the place
};

// A file whose length is not a whole number of blocks, in either block format.
inline constexpr std::string_view problem_not_whole_blocks = "not_whole_blocks";

// Adds problem_not_whole_blocks when `length` bytes are not a whole number of blocks.
void check_whole_blocks(std::int64_t length, std::vector<layout_problem>& problems);
