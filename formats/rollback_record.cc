#include "formats/rollback_record.h"

#include <algorithm>

namespace {

void put_le(std::span<std::uint8_t> at, std::uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t get_le(std::span<const std::uint8_t> at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | at[i];
  return value;
}

std::uint32_t crc32_of(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace

rollback_image encode_rollback_record(const rollback_record& record) {
  rollback_image image{};
  std::copy(rollback_magic.begin(), rollback_magic.end(), image.begin());
  put_le(std::span(image).subspan(rollback_length_at), static_cast<std::uint64_t>(record.starting_length), 8);
  put_le(std::span(image).subspan(rollback_map_count_at), record.starting_map_count, 2);
  put_le(std::span(image).subspan(rollback_checksum_at), crc32_of(std::span(image).first(rollback_checksum_at)), 4);
  return image;
}

std::optional<rollback_record> decode_rollback_record(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != rollback_record_size) return std::nullopt;
  if (!std::equal(rollback_magic.begin(), rollback_magic.end(), bytes.begin())) return std::nullopt;
  if (get_le(bytes.subspan(rollback_checksum_at), 4) != crc32_of(bytes.first(rollback_checksum_at)))
    return std::nullopt;
  const auto length = static_cast<std::int64_t>(get_le(bytes.subspan(rollback_length_at), 8));
  if (length < 0) return std::nullopt;
  return rollback_record{length, static_cast<std::uint16_t>(get_le(bytes.subspan(rollback_map_count_at), 2))};
}
