// Checks of a routine library file against its layout
// (formats/library_layout.h):
//
// - the file is a whole number of blocks and holds the header, bitmap and
//   P blocks;
// - the header's fixed bytes, 0 to 33, are those of a new file (the rest of
//   the header block is not checked);
// - the bitmap and P blocks begin with their type letter, five zero bytes
//   and their own number;
// - the bitmap marks blocks 0, 1 and 2 in use, and no block in use past the
//   end of the file.
//
// A file is taken for a routine library when its block 0 begins with 'H'
// and carries "RF" at bytes 14 and 15.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/layout_problem.h"
#include "formats/library_layout.h"

inline constexpr std::string_view problem_library_block_missing = "block_missing";
inline constexpr std::string_view problem_header_byte = "header_byte";
inline constexpr std::string_view problem_block_prefix = "block_prefix";
inline constexpr std::string_view problem_own_block_free = "own_block_free";
inline constexpr std::string_view problem_in_use_past_end = "in_use_past_end";

// The bytes a check reads: the first three blocks, or as much of them as
// the file holds.
inline constexpr std::size_t library_head_size = blocks_in_new_library * block_size;

bool looks_like_library(std::span<const std::uint8_t> head);

struct library_facts {
  std::int64_t length = 0;
  std::int64_t blocks = 0;  // whole blocks
  std::uint8_t type_letter = 0;
  std::uint16_t own_number = 0;
  std::uint16_t block_size_field = 0;
  std::uint16_t format_constant = 0;
  std::uint16_t p_block_field = 0;
  std::uint16_t bitmap_block_field = 0;
  std::string format_letters;
  std::string version;
  bool bitmap_present = false;
  std::int32_t in_use = 0;          // clear bits of the whole bit field
  std::int32_t free = 0;            // set bits
  std::int32_t in_use_present = 0;  // clear bits of blocks the file holds
  std::int32_t free_present = 0;    // set bits of blocks the file holds
};

// `head`: the file's first library_head_size bytes, or all of a shorter
// file; `length`: the file's length in bytes.
library_facts library_facts_of(std::span<const std::uint8_t> head, std::int64_t length);
std::vector<layout_problem> check_library(std::span<const std::uint8_t> head, std::int64_t length);
