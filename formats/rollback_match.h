// Whether a rollback record (formats/rollback_record.h) is the record of a
// database as it now is: what a run keeps of the file when it begins, and
// what it asks of the file when it finds the record.
#pragma once

#include <cstdint>

#include "formats/block.h"
#include "formats/rollback_record.h"

// The checksum a record keeps of block 0: with its map count read as
// `count`, so that block 0 as the run leaves it gives the same.
std::uint32_t block_0_checksum(const_block_span block, std::uint16_t count);

// A record's block 0 and block 1 checksums and length for the file as it
// is, before the run that adds `maps`.
rollback_record rollback_record_of(std::int64_t length, const_block_span block_0, const_block_span block_1,
                                   std::int32_t maps);

// The database as it is now, as far as a record speaks of it.
struct database_now {
  std::int64_t length = 0;
  std::uint64_t file_number = 0;
  std::uint64_t file_birth = 0;  // 0: not known
  bool number_lasts = false;
  block_image block_0{};  // when length holds it
  block_image block_1{};  // likewise
};

// Whether the file could be the one the record was made for, cut anywhere
// in the recorded run: its length between the run's start and end, the
// same file number (and moment made, where both are known) where numbers last, block 0 as it was or as the run
// leaves it, block 1 as it was. The new groups' map blocks are checked
// block by block with part_of (formats/partly_written.h).
bool rollback_record_fits(const rollback_record& record, const database_now& now);
