// Shows a routine library file: its header, its blocks, and the bitmap's
// blocks in use and free against the blocks the file holds. Reads the first
// three blocks and nothing else of the file.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "talvoinfo/info_outcome.h"

namespace talvoinfo {

// `head`: the file's first three blocks, or as much of them as it holds.
// `in_use`: another run holds the file's lock.
info_outcome show_library(std::string_view path, std::int64_t length, std::span<const std::uint8_t> head, bool in_use);

}  // namespace talvoinfo
