// Database files as they must look, spelled out byte by byte for the tests
// without the code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace expected_database {

inline constexpr std::size_t block = 1024;
inline constexpr std::size_t group = 512 * block;

// Marks the map block at byte `at` of `file`: type table byte 0, free count
// in the upper half of the field at 1016, own type.
inline void map_block_at(std::vector<std::uint8_t>& file, std::size_t at, std::uint16_t free_count) {
  file[at] = 1;
  file[at + 1018] = static_cast<std::uint8_t>(free_count & 0xFF);
  file[at + 1019] = static_cast<std::uint8_t>(free_count >> 8);
  file[at + 1020] = 1;
}

inline std::vector<std::uint8_t> new_database(std::size_t maps) {
  std::vector<std::uint8_t> file(maps * group, 0);
  map_block_at(file, 0, 510);
  file[1] = 2;  // block 1 is the global directory
  file[1022] = static_cast<std::uint8_t>(maps & 0xFF);
  file[1023] = static_cast<std::uint8_t>(maps >> 8);
  file[block + 1020] = 2;  // the global directory's own type
  for (std::size_t g = 1; g < maps; ++g) map_block_at(file, g * group, 511);
  return file;
}

inline std::vector<std::uint8_t> expanded(std::vector<std::uint8_t> file, std::size_t maps) {
  const std::size_t old_end = file.size() / block * block;
  file.resize(file.size() + maps * group, 0);
  for (std::size_t g = 0; g < maps; ++g) map_block_at(file, old_end + g * group, 511);
  const unsigned count = (file[1022] | (file[1023] << 8)) + maps;
  file[1022] = static_cast<std::uint8_t>(count & 0xFF);
  file[1023] = static_cast<std::uint8_t>((count >> 8) & 0xFF);
  return file;
}

}  // namespace expected_database
