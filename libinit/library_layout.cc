/*
 * Builds each block of a new library in one static buffer, which every build clears first, so a
 * block has to be used before the next is built.
 */
#include "libinit/library_layout.h"

#include <algorithm>
#include <array>

namespace {

std::array<std::uint8_t, block_size> buffer{};

// Low byte first: 1024, 0x0400, is stored as 00 04.
void put_word(std::size_t at, std::uint16_t value) {
  buffer[at] = static_cast<std::uint8_t>(value & 0xFF);
  buffer[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Copies the characters only, with no terminator and no length check; the text must fit in the
// block.
void put_text(std::size_t at, std::string_view text) {
  std::copy(text.begin(), text.end(), buffer.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

std::span<const std::uint8_t, block_size> block_buffer() { return buffer; }

void clear_block_buffer() { buffer.fill(0); }

void fill_bitmap_block() {
  buffer[type_letter_at] = bitmap_letter;
  std::fill(buffer.begin() + bit_field_at, buffer.end(), bit_field_fill);
}

void build_header_block() {
  clear_block_buffer();
  buffer[type_letter_at] = header_letter;
  put_word(own_number_at, header_block);
  put_word(header_block_size_at, static_cast<std::uint16_t>(block_size));
  put_word(header_format_constant_at, header_format_constant);
  put_word(header_p_block_at, p_block);
  put_text(header_format_letters_at, header_format_letters);
  put_text(header_version_at, version_text);
  put_word(header_bitmap_block_at, bitmap_block);
}

void build_bitmap_block() {
  clear_block_buffer();
  fill_bitmap_block();
  // Has to follow fill_bitmap_block, whose fill starts at this very byte and would overwrite it.
  buffer[bit_field_at] = bit_field_first_byte;
  put_word(own_number_at, bitmap_block);
}

void build_p_block() {
  clear_block_buffer();
  buffer[type_letter_at] = p_letter;
  buffer[p_marker_at] = p_marker;
  put_word(own_number_at, p_block);
  put_word(p_word_at, p_word);
  buffer[p_m_letter_at] = p_m_letter;
  // Blanks rather than the zeros the clearing left.
  std::fill_n(buffer.begin() + p_blanks_at, p_blank_count, static_cast<std::uint8_t>(' '));
}
