// Writes of a new routine library, a whole block at a time.
#pragma once

#include <cstdint>

#include "dos/file.h"
#include "formats/block.h"

namespace libinit {

enum class block_write : std::uint8_t {
  written,
  seek_failed,
  refused,   // the write failed
  cut_short  // fewer bytes than the block were written: the disk is full
};

// Writes `block` whole as block n of `file`, after its own seek.
block_write write_block(dos_handle file, std::uint16_t n, const_block_span block);

}  // namespace libinit
