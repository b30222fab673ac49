// The allocation pass: the new blocks appended as zeros, really allocated.
#pragma once

#include <cstdint>

#include "dos/file.h"

namespace dbmake {

enum class allocation_outcome : std::uint8_t {
  done,
  failed,
  interrupted,  // a break arrived; the run undoes what it wrote
};

struct allocation {
  allocation_outcome outcome = allocation_outcome::done;
  std::int32_t first_missing_block = 0;  // failed: the first block that did not fit
};

// Appends `blocks` zero blocks to `file`, which is `length` bytes long (a
// whole number of blocks) and positioned at its end. The whole range is
// reserved in one call where the file system can; otherwise, or when the
// disk cannot hold it all, zeros are appended in large chunks, which finds
// the exact first block that does not fit. After a failure the file may be
// longer than `length`; the caller cuts it back.
allocation allocate_blocks(dos_handle file, std::int64_t length, std::int32_t blocks);

}  // namespace dbmake
