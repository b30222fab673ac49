// Checks of an interpreter executable's configuration block
// (formats/config_block_layout.h): what CFGTALVO makes sure of before it
// edits one. The whole 512-byte block must lie inside the file, and its
// version tag must read "5.4".
//
// A file is taken for an interpreter executable when it begins with the
// MS-DOS executable signature "MZ", or when bytes 15 to 17 of its
// configuration block read "5.4".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/config_block_layout.h"
#include "formats/layout_problem.h"

inline constexpr std::string_view executable_signature = "MZ";

inline constexpr std::string_view problem_block_cut_short = "config_block_cut_short";
inline constexpr std::string_view problem_version_tag = "version_tag";

// `start`: the file's first bytes (two are enough); `block`: the bytes of
// the configuration block the file holds, none to 512.
bool looks_like_executable(std::span<const std::uint8_t> start, std::span<const std::uint8_t> block);

// The version tag's bytes that the file holds, none to three.
std::span<const std::uint8_t> version_tag_of(std::span<const std::uint8_t> block);

// CFGTALVO would edit the block.
bool config_block_accepted(std::span<const std::uint8_t> block);

// `length`: the file's length in bytes.
std::vector<layout_problem> check_config_block(std::span<const std::uint8_t> block, std::int64_t length);
