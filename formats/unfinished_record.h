// The record that marks a new file unfinished where a file system can make
// a new file only under its own name (FAT: no O_TMPFILE, no hard links, no
// rename that keeps an existing name). It is a hidden file beside the new
// one, "." + its name + ".unfinished", made durable before the file is
// created, held locked by the run that makes the file, and removed once the
// file is whole on disk. A later run that finds the file with the record
// beside it, held by no run, and the file no more than a part of what the
// record says it becomes, removes both: the file is back to not being
// there.
//
// Layout (24 bytes, little-endian):
//   0..7    magic "UNFINISH"
//   8..15   the length of the whole file
//   16..19  CRC-32 (IEEE 802.3, as zlib computes it) of the whole file
//   20..23  CRC-32 of bytes 0..19
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::string_view unfinished_record_suffix = ".unfinished";
inline constexpr std::size_t unfinished_record_size = 24;
inline constexpr std::string_view unfinished_magic = "UNFINISH";

using unfinished_image = std::array<std::uint8_t, unfinished_record_size>;

struct unfinished_record {
  std::int64_t length = 0;
  std::uint32_t checksum = 0;  // of the whole file as it is meant to be
};

// The record's path for the new file at `path` (either separator, or a
// drive): ".NAME.unfinished" in the same directory.
std::string unfinished_record_path(std::string_view path);

unfinished_image encode_unfinished_record(const unfinished_record& record);

// The record, when `bytes` is a whole one with a good checksum.
std::optional<unfinished_record> decode_unfinished_record(std::span<const std::uint8_t> bytes);

// The record of a file meant to hold `whole`.
unfinished_record unfinished_record_of(std::span<const std::uint8_t> whole);
