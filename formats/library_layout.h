// The routine library file, as LIBINIT creates it new and empty.
//
// The file is a sequence of 1024-byte blocks; block n occupies bytes
// n * 1024 to n * 1024 + 1023. A new file holds exactly three blocks, 3072
// bytes, and is the same byte for byte whatever its name. 16-bit fields are
// little-endian and packed without alignment. Every byte not listed is zero.
//
// Every block begins with the same prefix:
//   0      type letter: 'H' header, 'B' bitmap, 'P' P block
//   1..5   zero
//   6..7   the block's own number (0, 1, 2)
//
// Header block (block 0):
//   8      1024, the block size in bytes
//   10     11, a constant of the format
//   12     2, the number of the P block
//   14..15 "RF", the format's two letters
//   16..18 "1.1", the version text (no terminator; the banner shows the same)
//   32     1, the number of the bitmap block
//
// Bitmap block (block 1): bytes 8 to 1023 are one bit field, 8128 bits, every
// bit set except the three highest of byte 8 (0x1F): one clear bit for each
// block a new file holds. Bit n, counted from the highest bit of byte 8 on,
// stands for block n: clear while the block is in use, set while it is free.
//
// P block (block 2):
//   8      0xFF
//   9..10  1, at the odd offset 9
//   13     'M'
//   14..21 eight blanks
//
// The meanings of the constant 11, of "RF" and of the P block's bytes 8 to
// 21 lie with the interpreter, which is the file's only reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "formats/block.h"

inline constexpr std::uint16_t header_block = 0;
inline constexpr std::uint16_t bitmap_block = 1;
inline constexpr std::uint16_t p_block = 2;
inline constexpr std::uint16_t blocks_in_new_library = 3;

inline constexpr std::string_view library_version_text = "1.1";

// The prefix of every block.
inline constexpr std::size_t type_letter_at = 0;
inline constexpr std::size_t own_number_at = 6;

// Header block.
inline constexpr std::uint8_t header_letter = 'H';
inline constexpr std::size_t header_block_size_at = 8;
inline constexpr std::size_t header_format_constant_at = 10;
inline constexpr std::uint16_t header_format_constant = 11;
inline constexpr std::size_t header_p_block_at = 12;
inline constexpr std::size_t header_format_letters_at = 14;
inline constexpr std::string_view header_format_letters = "RF";
inline constexpr std::size_t header_version_at = 16;
inline constexpr std::size_t header_bitmap_block_at = 32;

// Bitmap block.
inline constexpr std::uint8_t bitmap_letter = 'B';
inline constexpr std::size_t bit_field_at = 8;
inline constexpr std::uint8_t bit_field_first_byte = 0x1F;
inline constexpr std::uint8_t bit_field_fill = 0xFF;
inline constexpr std::size_t bit_field_bits = (block_size - bit_field_at) * 8;

// P block.
inline constexpr std::uint8_t p_letter = 'P';
inline constexpr std::size_t p_marker_at = 8;
inline constexpr std::uint8_t p_marker = 0xFF;
inline constexpr std::size_t p_word_at = 9;
inline constexpr std::uint16_t p_word = 1;
inline constexpr std::size_t p_m_letter_at = 13;
inline constexpr std::uint8_t p_m_letter = 'M';
inline constexpr std::size_t p_blanks_at = 14;
inline constexpr std::size_t p_blank_count = 8;

// Puts 'B' in byte 0 and 0xFF in bytes 8 to 1023; bytes 1 to 7 stay as they are.
void fill_bit_field(block_span block);

// Each lays out its whole block, whatever `block` held before.
void lay_out_header_block(block_span block);
void lay_out_bitmap_block(block_span block);
void lay_out_p_block(block_span block);
