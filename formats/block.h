// The block: the 1024-byte unit of both the database file and the routine
// library file. Block n occupies bytes n x 1024 to n x 1024 + 1023. The two
// formats share this unit and nothing else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::size_t block_size = 1024;
inline constexpr std::int64_t block_bytes = block_size;  // for file lengths and transfer counts

using block_image = std::array<std::uint8_t, block_size>;
using block_span = std::span<std::uint8_t, block_size>;
using const_block_span = std::span<const std::uint8_t, block_size>;
