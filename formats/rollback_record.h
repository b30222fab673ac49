// The rollback record of an unfinished database expansion: a hidden file
// beside database.dat, made durable before the first byte of the expansion
// is written and removed once block 0's new map count is on disk. A run
// that finds a valid record puts the database back to the recorded length
// and map count before anything else; a record that fails its checksum was
// torn before it reached the disk, so nothing was written yet and it is
// only removed.
//
// Layout (24 bytes, little-endian):
//   0..7    magic "DBMKUNDO"
//   8..15   the database's length in bytes when the run began, signed 64-bit
//   16..17  block 0's map count when the run began (0 for an empty file)
//   18..19  zero
//   20..23  CRC-32 (IEEE 802.3, as zlib computes it) of bytes 0..19
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

inline constexpr std::string_view rollback_record_name = ".database.dat.rollback";
inline constexpr std::size_t rollback_record_size = 24;
inline constexpr std::string_view rollback_magic = "DBMKUNDO";
inline constexpr std::size_t rollback_length_at = 8;
inline constexpr std::size_t rollback_map_count_at = 16;
inline constexpr std::size_t rollback_checksum_at = 20;

using rollback_image = std::array<std::uint8_t, rollback_record_size>;

struct rollback_record {
  std::int64_t starting_length = 0;
  std::uint16_t starting_map_count = 0;
};

rollback_image encode_rollback_record(const rollback_record& record);

// The record, when `bytes` is a whole record with a good checksum.
std::optional<rollback_record> decode_rollback_record(std::span<const std::uint8_t> bytes);
