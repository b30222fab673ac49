/*
 * Builds the blocks of a new library in memory the caller owns. Each builder zeroes its block
 * first and then sets its fields over the zeros, so nothing may be written ahead of `clear`.
 */
#include "formats/library_layout.h"

#include <algorithm>

#include "formats/little_endian.h"

namespace {

void put_text(block_span block, std::size_t at, std::string_view text) {
  std::copy(text.begin(), text.end(), block.begin() + static_cast<std::ptrdiff_t>(at));
}

void clear(block_span block) { std::fill(block.begin(), block.end(), std::uint8_t{0}); }

}  // namespace

void fill_bit_field(block_span block) {
  block[type_letter_at] = bitmap_letter;
  std::fill(block.begin() + bit_field_at, block.end(), bit_field_fill);
}

void lay_out_header_block(block_span block) {
  clear(block);
  block[type_letter_at] = header_letter;
  put_u16(block, own_number_at, header_block);
  put_u16(block, header_block_size_at, static_cast<std::uint16_t>(block_size));
  put_u16(block, header_format_constant_at, header_format_constant);
  put_u16(block, header_p_block_at, p_block);
  put_text(block, header_format_letters_at, header_format_letters);
  put_text(block, header_version_at, library_version_text);
  put_u16(block, header_bitmap_block_at, bitmap_block);
}

void lay_out_bitmap_block(block_span block) {
  clear(block);
  fill_bit_field(block);
  // Must follow the fill, which has just set this byte to 0xFF: 0x1F is 0001 1111, so blocks 0, 1
  // and 2 read as in use.
  block[bit_field_at] = bit_field_first_byte;
  put_u16(block, own_number_at, bitmap_block);
}

void lay_out_p_block(block_span block) {
  clear(block);
  block[type_letter_at] = p_letter;
  block[p_marker_at] = p_marker;
  put_u16(block, own_number_at, p_block);
  // Lands on bytes 9 and 10 as 1 and 0; put_u16 stores byte by byte, so the odd offset does no
  // harm.
  put_u16(block, p_word_at, p_word);
  block[p_m_letter_at] = p_m_letter;
  std::fill_n(block.begin() + p_blanks_at, p_blank_count, static_cast<std::uint8_t>(' '));
}
