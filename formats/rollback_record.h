// The rollback record of an unfinished database run: a hidden file beside
// the database file really written (the target of a symbolic link, not the
// link), named "." + its name + ".rollback", made durable before the first
// byte of the run is written and removed once the run is whole on disk. A
// run that finds a record puts the database back to the state the record
// tells before anything else, but only when the record is this file's: its
// identity and its state now must be ones that the recorded run could have
// left. A record that fails its checksum was torn before it reached the
// disk, so nothing was written yet and it is only removed. A file longer
// than a record is none that a run wrote, and is left as a damaged one.
//
// Layout (64 bytes, little-endian):
//   0..7    magic "DBMKUNDO"
//   8..9    form, 2
//   10..11  flags: 1 the file number lasts across mounts and must match;
//                  2 the run made the file (an undo removes it)
//   12..15  maps the run adds, 1 to 4096
//   16..23  the database's length in bytes when the run began, signed
//   24..25  block 0's map count when the run began (0 for an empty file)
//   26..27  zero
//   28..31  CRC-32 of block 0 as it was (of 1024 zero bytes for an empty
//           file); block 0 as the run leaves it differs only in its count
//   32..35  CRC-32 of block 1 as it was (zero for a file shorter than 2
//           blocks, whose block 1 the run writes)
//   36..39  zero
//   40..47  the database's file number (inode) when the run began
//   48..55  the moment the database was made, in nanoseconds since 1970
//           (0 where the host does not keep it): a file number given again
//           to another file comes with another moment
//   56..59  zero
//   60..63  CRC-32 (IEEE 802.3, as zlib computes it) of bytes 0..59
//
// The older form was 24 bytes: the magic, the length at 8..15, the count at
// 16..17, zero, and the CRC-32 of bytes 0..19 at 20..23. It tells nothing of
// which file it was made for, so it is never applied.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::string_view rollback_record_suffix = ".rollback";
inline constexpr std::size_t rollback_record_size = 64;
inline constexpr std::size_t old_rollback_record_size = 24;
inline constexpr std::string_view rollback_magic = "DBMKUNDO";
inline constexpr std::uint16_t rollback_form = 2;
inline constexpr std::uint16_t rollback_number_lasts = 1;
inline constexpr std::uint16_t rollback_file_made = 2;

using rollback_image = std::array<std::uint8_t, rollback_record_size>;

struct rollback_record {
  std::int64_t starting_length = 0;
  std::uint16_t starting_map_count = 0;
  std::int32_t maps_added = 0;
  std::uint32_t block_0_checksum = 0;
  std::uint32_t block_1_checksum = 0;
  std::uint64_t file_number = 0;
  std::uint64_t file_birth = 0;
  bool number_lasts = false;
  bool file_made = false;  // no file was there: the run made it under its name
};

// The record's path for the database file at `database_path` (either
// separator): ".NAME.rollback" in the same directory.
std::string rollback_record_path(std::string_view database_path);

rollback_image encode_rollback_record(const rollback_record& record);

enum class rollback_form_found : std::uint8_t {
  torn,     // not a whole record with a good checksum: never reached the disk
  old,      // a whole record of the older form, which names no file
  damaged,  // a good checksum on fields that contradict each other, or more bytes than a record
  record,   // a record of this form
};

struct decoded_rollback {
  rollback_form_found form = rollback_form_found::torn;
  rollback_record record;  // when form is record
};

// `bytes`: the file's, or its first rollback_record_size + 1 at least.
decoded_rollback decode_rollback_record(std::span<const std::uint8_t> bytes);

std::uint32_t crc32_of(std::span<const std::uint8_t> bytes);

// The length the recorded run leaves.
std::int64_t rollback_final_length(const rollback_record& record);
