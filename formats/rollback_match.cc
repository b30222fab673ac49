/*
 * Takes down a file's starting state as a record, and later judges whether a file could have come
 * from that state. Both directions rest on block 0 changing in its map count alone: with the
 * starting count put back into a copy, the block gives the recorded checksum again. The file's
 * number and birth are not filled in here, so the caller adds them.
 */
#include "formats/rollback_match.h"

#include <algorithm>

#include "formats/database_layout.h"
#include "formats/partly_written.h"

std::uint32_t block_0_checksum(const_block_span block, std::uint16_t count) {
  block_image copy{};
  std::copy(block.begin(), block.end(), copy.begin());
  set_map_count(copy, count);
  return crc32_of(copy);
}

rollback_record rollback_record_of(std::int64_t length, const_block_span block_0, const_block_span block_1,
                                   std::int32_t maps) {
  rollback_record r;
  r.starting_length = length;
  r.maps_added = maps;
  if (length == 0) {
    // Neither block is read for an empty file; the map count and block 1's checksum stay zero, as
    // decoding a record demands.
    r.block_0_checksum = crc32_of(block_image{});
    return r;
  }
  r.starting_map_count = map_count_of(block_0);
  r.block_0_checksum = crc32_of(block_0);
  if (length >= 2 * block_bytes) r.block_1_checksum = crc32_of(block_1);
  return r;
}

bool rollback_record_fits(const rollback_record& record, const database_now& now) {
  if (now.length < record.starting_length || now.length > rollback_final_length(record)) return false;
  if (record.number_lasts && now.number_lasts &&
      (record.file_number != now.file_number ||
       (record.file_birth != 0 && now.file_birth != 0 && record.file_birth != now.file_birth)))
    return false;
  if (record.starting_length == 0) {
    block_image image{};
    build_first_map_block(image, record.maps_added);
    if (now.length >= block_bytes && !part_of(now.block_0, image)) return false;
    build_directory_block(image);
    return now.length < 2 * block_bytes || part_of(now.block_1, image);
  }
  const std::uint16_t count = map_count_of(now.block_0);
  const auto finished = static_cast<std::uint16_t>(record.starting_map_count + record.maps_added);
  // The checksum below overwrites the count and so cannot vouch for it. With 3 maps at the start
  // and 2 added, 3 and 5 pass and 4 is refused.
  if (count != record.starting_map_count && count != finished) return false;
  return block_0_checksum(now.block_0, record.starting_map_count) == record.block_0_checksum &&
         (record.starting_length < 2 * block_bytes || crc32_of(now.block_1) == record.block_1_checksum);
}
