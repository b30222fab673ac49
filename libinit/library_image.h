// The bytes of a new routine library, whole: its three blocks one after
// the other, as formats/library_layout.h lays them out.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "formats/library_layout.h"

namespace libinit {

using library_bytes = std::array<std::uint8_t, std::size_t{blocks_in_new_library} * block_size>;

library_bytes library_image();

// Block n of `image`.
const_block_span image_block(const library_bytes& image, std::uint16_t n);

}  // namespace libinit
