/*
 * Builds an executable image in memory for tests: a pattern fills it, then settings are written
 * over the pattern at offsets within the block. The cut to `length` must come last, because both
 * helpers write through at(), which throws past the end.
 */
#include "cfgtalvo/test_executable.h"

#include <algorithm>

std::vector<std::uint8_t> test_executable(std::size_t length) {
  // Built whole, then cut to `length`, so that a short file holds the block's start.
  std::vector<std::uint8_t> whole(std::max(length, block_at + block_bytes));
  // The remainder is 0 to 250, so filler bytes run from 1 to 251 and are never zero; the first is
  // 8.
  for (std::size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<std::uint8_t>((i * 31 + 7) % 251 + 1);
  put_block(whole, 5, {2, 2, 27, 91, 50, 74, 1, 2, 9});
  put_text(whole, 15, "5.4");
  put_block(whole, 25, {0});
  put_block(whole, 28, {0x00, 0x80, 3});
  put_text(whole, 32, "TALVOERRMSG");
  put_block(whole, 103, {1, 5});
  put_text(whole, 105, "DO ^A\r");
  put_block(whole, 361, {1, 41, static_cast<std::uint8_t>(stored_path.size())});
  put_text(whole, 364, stored_path);
  whole.resize(length);
  return whole;
}

void put_block(std::vector<std::uint8_t>& file, std::size_t offset, std::vector<std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) file.at(block_at + offset + i) = bytes[i];
}

void put_text(std::vector<std::uint8_t>& file, std::size_t offset, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) file.at(block_at + offset + i) = static_cast<std::uint8_t>(text[i]);
}
