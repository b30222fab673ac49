/*
 * Reports a length that leaves a part of a block at the end of a file, placing the problem where
 * that part begins.
 */
#include "formats/layout_problem.h"

#include "formats/block.h"

void check_whole_blocks(std::int64_t length, std::vector<layout_problem>& problems) {
  if (length % block_bytes == 0) return;
  // The division drops the remainder: a length of 3073 gives byte 3072, with 1 byte after it.
  problems.push_back(layout_problem{problem_not_whole_blocks, problem_place::byte, length / block_bytes * block_bytes,
                                    "length " + std::to_string(length) + " is not a whole number of blocks: " +
                                        std::to_string(length % block_bytes) + " bytes after the last whole block"});
}
