/*
 * Makes, encodes and decodes the record of a file still being written, and names the place it is
 * kept. The record holds only the length and CRC-32 of the finished file, so it has to be made
 * from the whole contents in advance. It shares crc32_of with the rollback records.
 */
#include "formats/unfinished_record.h"

#include <algorithm>

#include "formats/little_endian.h"
#include "formats/rollback_record.h"

namespace {

constexpr std::size_t length_at = 8;
constexpr std::size_t file_checksum_at = 16;
constexpr std::size_t checksum_at = 20;

}  // namespace

std::string unfinished_record_path(std::string_view path) {
  // The colon counts as an end of directory, so "C:a.db" gives "C:.a.db.unfinished" and the dot
  // stays with the name.
  const auto end_of_directory = path.find_last_of("/\\:");
  const std::size_t name_at = end_of_directory == std::string_view::npos ? 0 : end_of_directory + 1;
  return std::string(path.substr(0, name_at)) + "." + std::string(path.substr(name_at)) +
         std::string(unfinished_record_suffix);
}

unfinished_image encode_unfinished_record(const unfinished_record& record) {
  unfinished_image image{};
  const std::span<std::uint8_t> out(image);
  std::copy(unfinished_magic.begin(), unfinished_magic.end(), image.begin());
  put_le(out.subspan(length_at), static_cast<std::uint64_t>(record.length), 8);
  put_le(out.subspan(file_checksum_at), record.checksum, 4);
  put_le(out.subspan(checksum_at), crc32_of(out.first(checksum_at)), 4);
  return image;
}

std::optional<unfinished_record> decode_unfinished_record(std::span<const std::uint8_t> bytes) {
  // The size goes first: the comparisons after it read fixed offsets and rely on all 24 bytes
  // being there.
  if (bytes.size() != unfinished_record_size ||
      !std::equal(unfinished_magic.begin(), unfinished_magic.end(), bytes.begin()) ||
      get_le(bytes.subspan(checksum_at), 4) != crc32_of(bytes.first(checksum_at)))
    return std::nullopt;
  const auto length = static_cast<std::int64_t>(get_le(bytes.subspan(length_at), 8));
  // A good checksum does not rule out a length with its top bit set, which would read as negative.
  if (length < 0) return std::nullopt;
  return unfinished_record{length, static_cast<std::uint32_t>(get_le(bytes.subspan(file_checksum_at), 4))};
}

unfinished_record unfinished_record_of(std::span<const std::uint8_t> whole) {
  return unfinished_record{static_cast<std::int64_t>(whole.size()), crc32_of(whole)};
}
