// Small stand-ins for an interpreter executable, with a configuration block
// at its place. Offsets are written out here, apart from the program's own
// constants, so that a wrong constant there shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

inline constexpr std::size_t block_at = 26892;
inline constexpr std::size_t block_bytes = 512;
inline constexpr std::size_t executable_length = 28000;

// The stored path in the block, and where its zero byte goes.
inline constexpr std::string_view stored_path = "C:\\TALVO\\RTN.DAT";
inline constexpr std::size_t stored_path_end = 364 + stored_path.size();

// An executable of `length` bytes; every byte carries a pattern, and the
// block (as far as it fits) holds version "5.4" and these settings:
// partition 32768, I/O drive C, pathname above (no zero after it), error
// drive D, error file TALVOERRMSG, clear screen 27 91 (then 50 74 1 2),
// auto-execute "DO ^A", Control-C on, Control-G off, 9 digits.
std::vector<std::uint8_t> test_executable(std::size_t length = executable_length);

// Sets block bytes from `offset` (within the block) on.
void put_block(std::vector<std::uint8_t>& file, std::size_t offset, std::vector<std::uint8_t> bytes);
void put_text(std::vector<std::uint8_t>& file, std::size_t offset, std::string_view text);
