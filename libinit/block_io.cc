/*
 * Puts one block at its own place by a seek and a write, and tells a failed seek, a refused write
 * and a short write apart.
 */
#include "libinit/block_io.h"

namespace libinit {

block_write write_block(dos_handle file, std::uint16_t n, const_block_span block) {
  // Widened before the multiplication; with 1024-byte blocks, block 2 starts at 2048.
  const std::uint32_t position = std::uint32_t{n} * block_size;
  if (dos_seek(file, static_cast<std::int32_t>(position)).error != dos_error::none) return block_write::seek_failed;
  const io_result written = dos_write(file, block);
  if (written.error != dos_error::none) return block_write::refused;
  if (!transferred_whole(written, block_size)) return block_write::cut_short;
  return block_write::written;
}

}  // namespace libinit
