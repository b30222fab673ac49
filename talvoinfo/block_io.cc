/*
 * Turns the file layer's error codes into plain answers: a short read still succeeds with its
 * count, and only a lock violation means held.
 */
#include "talvoinfo/block_io.h"

namespace talvoinfo {

std::optional<std::size_t> read_at(dos_handle file, std::int64_t offset, std::span<std::uint8_t> buffer) {
  const io_result got = dos_read_at(file, offset, buffer);
  if (got.error != dos_error::none) return std::nullopt;
  return static_cast<std::size_t>(got.count);
}

bool held_by_another_run(dos_handle file) { return dos_test_lock(file, 0, 0) == dos_error::lock_violation; }

}  // namespace talvoinfo
