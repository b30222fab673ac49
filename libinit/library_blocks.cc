/*
 * Keeps one static buffer that the build functions fill in turn, each replacing the last block,
 * and hands out a view of it.
 */
#include "libinit/library_blocks.h"

#include <array>

namespace libinit {
namespace {

std::array<std::uint8_t, block_size> buffer{};

}  // namespace

std::span<std::uint8_t, block_size> block_buffer() { return buffer; }

void clear_block_buffer() { buffer.fill(0); }

void build_header_block() { lay_out_header_block(buffer); }

void build_bitmap_block() { lay_out_bitmap_block(buffer); }

void build_p_block() { lay_out_p_block(buffer); }

}  // namespace libinit
