// The block: the 1024-byte unit of both the database file and the routine
// library file. Block n occupies bytes n x 1024 to n x 1024 + 1023. The two
// formats share this unit and nothing else.
#pragma once

#include <cstddef>

inline constexpr std::size_t block_size = 1024;
