/*
 * Fills a buffer from an open file over as many reads as that takes. A count below the buffer's
 * size therefore means the end of the file, and an empty optional means the host refused.
 */
#include "talvoinfo/file_read.h"

namespace talvoinfo {

std::optional<std::size_t> read_at(dos_handle file, std::int32_t offset, std::span<std::uint8_t> buffer) {
  if (dos_seek(file, offset).error != dos_error::none) return std::nullopt;
  return read_on(file, buffer);
}

std::optional<std::size_t> read_on(dos_handle file, std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const io_result got = dos_read(file, buffer.subspan(done));
    if (got.error != dos_error::none) return std::nullopt;
    // The end of the file gives no bytes; without this the loop would go round for ever.
    if (got.count <= 0) break;
    done += static_cast<std::size_t>(got.count);
  }
  return done;
}

bool held_by_another_run(dos_handle file) { return dos_test_lock(file, 0, 0) == dos_error::lock_violation; }

}  // namespace talvoinfo
