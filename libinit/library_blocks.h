// LIBINIT's one block buffer, in which each block of a new routine library
// is built and from which it is written. The layout is formats/library_layout.h.
#pragma once

#include <cstdint>
#include <span>

#include "formats/library_layout.h"

namespace libinit {

// The one buffer in which each block is built and from which it is written.
std::span<std::uint8_t, block_size> block_buffer();

void clear_block_buffer();

// Each builds its whole block in the block buffer, from a cleared buffer on.
void build_header_block();
void build_bitmap_block();
void build_p_block();

}  // namespace libinit
