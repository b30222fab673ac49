/*
 * Compares byte by byte, after a length check that keeps every index inside `whole`.
 */
#include "formats/partly_written.h"

bool part_of(std::span<const std::uint8_t> now, std::span<const std::uint8_t> whole) {
  if (now.size() > whole.size()) return false;
  for (std::size_t i = 0; i < now.size(); ++i)
    if (now[i] != 0 && now[i] != whole[i]) return false;
  return true;
}
