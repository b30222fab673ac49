#include "dbmake/allocation.h"

#include <algorithm>
#include <array>
#include <span>

#include "dos/process.h"
#include "formats/database_layout.h"

namespace dbmake {
namespace {

// One group's worth of zeros per write: few calls, flat memory. Never
// written; not const, so that it lies in .bss rather than in the binary.
constexpr std::size_t chunk_bytes = static_cast<std::size_t>(group_bytes);
std::array<std::uint8_t, chunk_bytes> zero_chunk{};

allocation append_zeros(dos_handle file, std::int32_t first_block, std::int64_t bytes) {
  std::int64_t written = 0;
  while (written < bytes) {
    if (dos_break_noted()) return allocation{allocation_outcome::interrupted, first_block};
    const auto size = static_cast<std::size_t>(std::min<std::int64_t>(bytes - written, chunk_bytes));
    const io_result result = dos_write(file, std::span(zero_chunk).first(size));
    if (result.count > 0) written += result.count;
    if (!transferred_whole(result, size))
      return allocation{allocation_outcome::failed, first_block + static_cast<std::int32_t>(written / block_bytes)};
  }
  return allocation{};
}

}  // namespace

allocation allocate_blocks(dos_handle file, std::int64_t length, std::int32_t blocks) {
  const auto first_block = static_cast<std::int32_t>(length / block_bytes);
  const std::int64_t bytes = blocks * block_bytes;
  const dos_error reserved = dos_reserve(file, length, bytes);
  if (reserved == dos_error::none) return allocation{};
  // A refused reservation may have left part of itself behind; start the
  // zeros from the old end again.
  if (reserved != dos_error::invalid_function && dos_set_length(file, length) != dos_error::none)
    return allocation{allocation_outcome::failed, first_block};
  return append_zeros(file, first_block, bytes);
}

}  // namespace dbmake
