/*
 * Lays the three blocks directly into one array, each at its block number times the block size.
 */
#include "libinit/library_image.h"

namespace libinit {

library_bytes library_image() {
  library_bytes image{};
  const auto block = [&image](std::size_t n) { return block_span(image.data() + n * block_size, block_size); };
  lay_out_header_block(block(header_block));
  lay_out_bitmap_block(block(bitmap_block));
  lay_out_p_block(block(p_block));
  return image;
}

// Block 2 starts at byte 2048; n must be below blocks_in_new_library.
const_block_span image_block(const library_bytes& image, std::uint16_t n) {
  return std::span(image).subspan(std::size_t{n} * block_size).first<block_size>();
}

}  // namespace libinit
