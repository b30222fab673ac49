/*
 * Turns rollback records into their 64 bytes and back, and supplies the CRC-32 that seals them.
 * Decoding narrows step by step: size, magic and checksum decide whether the bytes are a whole
 * record at all, and only then are the fields read and weighed against each other. What fails the
 * first stage is torn, except that too long a file is damaged; what fails the second is damaged.
 */
#include "formats/rollback_record.h"

#include <algorithm>

#include "formats/database_layout.h"
#include "formats/little_endian.h"

namespace {

constexpr std::size_t form_at = 8;
constexpr std::size_t flags_at = 10;
constexpr std::size_t maps_at = 12;
constexpr std::size_t length_at = 16;
constexpr std::size_t map_count_at = 24;
constexpr std::size_t block_0_at = 28;
constexpr std::size_t block_1_at = 32;
constexpr std::size_t number_at = 40;
constexpr std::size_t birth_at = 48;
constexpr std::size_t checksum_at = 60;
constexpr std::size_t old_checksum_at = 20;
constexpr std::uint16_t known_flags = rollback_number_lasts | rollback_file_made;

// `bytes` must hold at least 4 bytes from `sum_at` on, so the callers compare the size before they
// call this.
bool sums_to(std::span<const std::uint8_t> bytes, std::size_t sum_at) {
  return get_le(bytes.subspan(sum_at), 4) == crc32_of(bytes.first(sum_at));
}

bool all_zero(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// Fields that no run could have written together.
bool contradicts_itself(const rollback_record& r, std::span<const std::uint8_t> bytes, std::uint16_t flags) {
  if ((flags & ~known_flags) != 0) return true;
  // The gaps after the map count, after block 1's checksum and after the birth; encoding leaves
  // them zero.
  if (!all_zero(bytes.subspan(26, 2)) || !all_zero(bytes.subspan(36, 4)) || !all_zero(bytes.subspan(56, 4)))
    return true;
  if (r.starting_length < 0 || r.starting_length % block_bytes != 0) return true;
  // A stored count with its top bit set has become negative by now and is refused here too.
  if (r.maps_added < 1 || r.maps_added > max_maps) return true;
  if (r.starting_length + std::int64_t{r.maps_added} * group_bytes > std::int64_t{max_blocks} * block_bytes)
    return true;
  if (r.file_made && r.starting_length != 0) return true;
  // An empty file counts nothing; every counted group but the last is 512
  // whole blocks, and the last has its map block at least.
  if ((r.starting_length == 0) != (r.starting_map_count == 0)) return true;
  // A count of 3 needs two full groups and one block more: 2 * 512 + 1 = 1025 blocks at least.
  if ((std::int64_t{r.starting_map_count} - 1) * group_bytes + block_bytes > r.starting_length &&
      r.starting_map_count != 0)
    return true;
  if (r.starting_length < 2 * block_bytes && r.block_1_checksum != 0) return true;
  return false;
}

}  // namespace

// Works bit by bit, lowest bit first, without a table. No bytes at all give 0, the complement of
// the starting value.
std::uint32_t crc32_of(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    // `0u - (crc & 1u)` is all ones when the bit about to be shifted out is set and zero
    // otherwise, so the polynomial is applied only in the first case.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// "dir/a.db" becomes "dir/.a.db.rollback"; a path without a separator is all name, so "a.db"
// becomes ".a.db.rollback".
std::string rollback_record_path(std::string_view database_path) {
  const auto slash = database_path.find_last_of("/\\");
  const std::size_t name_at = slash == std::string_view::npos ? 0 : slash + 1;
  return std::string(database_path.substr(0, name_at)) + "." + std::string(database_path.substr(name_at)) +
         std::string(rollback_record_suffix);
}

rollback_image encode_rollback_record(const rollback_record& r) {
  // Starts as zeros because the gaps are never written below, and decoding refuses a record whose
  // gaps are not zero.
  rollback_image image{};
  const std::span<std::uint8_t> out(image);
  std::copy(rollback_magic.begin(), rollback_magic.end(), image.begin());
  const std::uint16_t flags = (r.number_lasts ? rollback_number_lasts : 0) | (r.file_made ? rollback_file_made : 0);
  put_le(out.subspan(form_at), rollback_form, 2);
  put_le(out.subspan(flags_at), flags, 2);
  put_le(out.subspan(maps_at), static_cast<std::uint32_t>(r.maps_added), 4);
  put_le(out.subspan(length_at), static_cast<std::uint64_t>(r.starting_length), 8);
  put_le(out.subspan(map_count_at), r.starting_map_count, 2);
  put_le(out.subspan(block_0_at), r.block_0_checksum, 4);
  put_le(out.subspan(block_1_at), r.block_1_checksum, 4);
  put_le(out.subspan(number_at), r.file_number, 8);
  put_le(out.subspan(birth_at), r.file_birth, 8);
  // Comes last, as it covers every byte before it; a field set after this would make the record
  // read as torn.
  put_le(out.subspan(checksum_at), crc32_of(out.first(checksum_at)), 4);
  return image;
}

decoded_rollback decode_rollback_record(std::span<const std::uint8_t> bytes) {
  decoded_rollback decoded;
  // A run writes its record in one piece: a longer file is no record a run
  // left, whole or torn, and whatever it is, it is not removed unread.
  if (bytes.size() > rollback_record_size) {
    decoded.form = rollback_form_found::damaged;
    return decoded;
  }
  const bool magic =
      bytes.size() >= rollback_magic.size() && std::equal(rollback_magic.begin(), rollback_magic.end(), bytes.begin());
  // A new record cut at 24 bytes has this size and magic too; the checksum tells the two apart.
  if (magic && bytes.size() == old_rollback_record_size && sums_to(bytes, old_checksum_at)) {
    decoded.form = rollback_form_found::old;
    return decoded;
  }
  // `decoded` still says torn here. The size is tested before the sum, which reads bytes 60 to 63.
  if (!magic || bytes.size() != rollback_record_size || !sums_to(bytes, checksum_at)) return decoded;
  const auto flags = static_cast<std::uint16_t>(get_le(bytes.subspan(flags_at), 2));
  // The fields are filled in even when the form turns out damaged, so a caller must look at the
  // form first.
  rollback_record& r = decoded.record;
  r.maps_added = static_cast<std::int32_t>(get_le(bytes.subspan(maps_at), 4));
  r.starting_length = static_cast<std::int64_t>(get_le(bytes.subspan(length_at), 8));
  r.starting_map_count = static_cast<std::uint16_t>(get_le(bytes.subspan(map_count_at), 2));
  r.block_0_checksum = static_cast<std::uint32_t>(get_le(bytes.subspan(block_0_at), 4));
  r.block_1_checksum = static_cast<std::uint32_t>(get_le(bytes.subspan(block_1_at), 4));
  r.file_number = get_le(bytes.subspan(number_at), 8);
  r.file_birth = get_le(bytes.subspan(birth_at), 8);
  r.number_lasts = (flags & rollback_number_lasts) != 0;
  r.file_made = (flags & rollback_file_made) != 0;
  // Another form number under a good checksum counts as damaged, not torn: those bytes did arrive
  // whole.
  const bool known_form = get_le(bytes.subspan(form_at), 2) == rollback_form;
  decoded.form =
      known_form && !contradicts_itself(r, bytes, flags) ? rollback_form_found::record : rollback_form_found::damaged;
  return decoded;
}

std::int64_t rollback_final_length(const rollback_record& record) {
  // Widened before multiplying: 4096 maps of 512 * 1024 bytes make 2147483648, one more than a
  // signed 32-bit number holds.
  return record.starting_length + std::int64_t{record.maps_added} * group_bytes;
}
