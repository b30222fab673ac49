/*
 * Checks a routine library from its first blocks and its length, without needing the rest of the
 * file. check_library compares the header with a freshly laid out one, then looks at the prefixes
 * of the bitmap and P blocks, and last at what the bitmap says about the blocks in the file.
 * library_facts_of gathers the same fields for display or comparison and judges nothing. Both
 * accept a head that is too short and pass over what it does not hold.
 */
#include "formats/library_check.h"

#include <algorithm>
#include <tuple>

#include "formats/little_endian.h"

namespace {

// The bitmap block number is the last field compared and takes 16 bits, so the fixed part ends two
// bytes after its start.
constexpr std::size_t header_fixed_size = header_bitmap_block_at + 2;
constexpr std::size_t prefix_zeros_at = 1;

std::string number(std::int64_t n) { return std::to_string(n); }

std::string text_at(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
}

// True only when block n is there in full: block 2 needs at least 3 x 1024 = 3072 bytes of head.
bool block_held(std::span<const std::uint8_t> head, std::uint16_t n) {
  return head.size() >= (n + std::size_t{1}) * block_size;
}

// The caller must have asked block_held first, as subspan does not check its range.
std::span<const std::uint8_t> block_of(std::span<const std::uint8_t> head, std::uint16_t n) {
  return head.subspan(n * block_size, block_size);
}

// Bit n of the field, from the highest bit of its first byte on; clear: in use.
bool in_use(std::span<const std::uint8_t> bitmap, std::size_t n) {
  // Bit 10, for example, is in the second byte of the field under the mask 0x80 >> 2 = 0x20.
  return (bitmap[bit_field_at + n / 8] & (0x80u >> (n % 8))) == 0;
}

// Tests the three parts of the prefix independently, so one block can be reported up to three
// times, always with the same name and place. The block must be held by the head.
void check_prefix(std::span<const std::uint8_t> head, std::uint16_t n, std::uint8_t letter,
                  std::vector<layout_problem>& problems) {
  const auto block = block_of(head, n);
  const auto fail = [&](std::string text) {
    problems.push_back(layout_problem{problem_block_prefix, problem_place::block, n, std::move(text)});
  };
  if (block[type_letter_at] != letter)
    fail("type letter is byte " + number(block[type_letter_at]) + ", not '" +
         std::string(1, static_cast<char>(letter)) + "'");
  if (std::any_of(block.begin() + prefix_zeros_at, block.begin() + own_number_at,
                  [](std::uint8_t b) { return b != 0; }))
    fail("bytes 1 to 5 are not zero");
  if (get_u16(block, own_number_at) != n)
    fail("own number is " + number(get_u16(block, own_number_at)) + ", not " + number(n));
}

}  // namespace

// The size is tested first, and && stops there for a short head, so the bytes after it are read
// only when they exist.
bool looks_like_library(std::span<const std::uint8_t> head) {
  return head.size() >= header_format_letters_at + header_format_letters.size() &&
         head[type_letter_at] == header_letter &&
         std::equal(header_format_letters.begin(), header_format_letters.end(),
                    head.begin() + header_format_letters_at);
}

library_facts library_facts_of(std::span<const std::uint8_t> head, std::int64_t length) {
  library_facts f;
  f.length = length;
  // Whole blocks only; a part of a block at the end is dropped.
  f.blocks = length / block_bytes;
  // All of these fields are read or none: with a shorter head they keep their zero or empty
  // defaults.
  if (head.size() >= header_fixed_size) {
    f.type_letter = head[type_letter_at];
    f.own_number = get_u16(head, own_number_at);
    f.block_size_field = get_u16(head, header_block_size_at);
    f.format_constant = get_u16(head, header_format_constant_at);
    f.p_block_field = get_u16(head, header_p_block_at);
    f.bitmap_block_field = get_u16(head, header_bitmap_block_at);
    f.format_letters = text_at(head, header_format_letters_at, header_format_letters.size());
    f.version = text_at(head, header_version_at, library_version_text.size());
  }
  f.bitmap_present = block_held(head, bitmap_block);
  if (!f.bitmap_present) return f;
  const auto bitmap = block_of(head, bitmap_block);
  // Goes through the whole bit field, beyond the end of the file as well. A new library of 3
  // blocks has 3 bits in use and 8125 free in all, but 3 and 0 among the blocks present.
  for (std::size_t n = 0; n < bit_field_bits; ++n) {
    const bool used = in_use(bitmap, n);
    const bool present = static_cast<std::int64_t>(n) < f.blocks;
    (used ? f.in_use : f.free) += 1;
    if (present) (used ? f.in_use_present : f.free_present) += 1;
  }
  return f;
}

// Problems come in the order of the steps below, which the tests rely on: header bytes, the two
// blocks, the library's own blocks, blocks past the end, and last the length.
std::vector<layout_problem> check_library(std::span<const std::uint8_t> head, std::int64_t length) {
  std::vector<layout_problem> problems;
  // The expected bytes come from the code that lays out the header, so the check and the layout
  // cannot drift apart.
  block_image expected{};
  lay_out_header_block(expected);
  // Stops at whichever ends first, the fixed part or the head. Each differing byte is a problem of
  // its own.
  for (std::size_t i = 0; i < header_fixed_size && i < head.size(); ++i)
    if (head[i] != expected[i])
      problems.push_back(layout_problem{problem_header_byte, problem_place::byte, static_cast<std::int64_t>(i),
                                        "header byte is " + number(head[i]) + ", not " + number(expected[i])});
  for (const auto& [n, letter, name] :
       {std::tuple{bitmap_block, bitmap_letter, "bitmap"}, std::tuple{p_block, p_letter, "P"}}) {
    // A block that is missing is reported once, and its prefix is not looked at because there are
    // no bytes to read.
    if (block_held(head, n)) {
      check_prefix(head, n, letter, problems);
      continue;
    }
    problems.push_back(layout_problem{
        problem_library_block_missing, problem_place::block, n,
        std::string("the ") + name + " block is missing: the file is " + number(length) + " bytes long"});
  }
  // Without the bitmap block there is nothing to test here; the loop above has already reported
  // it.
  if (block_held(head, bitmap_block)) {
    const auto bitmap = block_of(head, bitmap_block);
    for (std::uint16_t n = 0; n < blocks_in_new_library; ++n)
      if (!in_use(bitmap, n))
        problems.push_back(layout_problem{problem_own_block_free, problem_place::block, n,
                                          "the bitmap marks it free, but the file's own blocks are always in use"});
    // The loop below starts at the first block the file does not hold, with a negative value
    // raised to 0 so that it cannot turn into a huge unsigned number. A file with at least
    // bit_field_bits blocks gives no pass at all.
    const std::int64_t blocks = length / block_bytes;
    // Runs of blocks marked in use past the end, one line each.
    for (std::size_t n = static_cast<std::size_t>(std::max<std::int64_t>(blocks, 0)); n < bit_field_bits; ++n) {
      if (!in_use(bitmap, n)) continue;
      // Extends the run as far as the bits stay in use. With blocks 3, 4 and 9 marked in a file of
      // three blocks, the first run is 3 to 4 and the second is 9 alone.
      std::size_t last = n;
      while (last + 1 < bit_field_bits && in_use(bitmap, last + 1)) ++last;
      problems.push_back(
          layout_problem{problem_in_use_past_end, problem_place::block, static_cast<std::int64_t>(n),
                         (last == n ? "marked in use in the bitmap"
                                    : "blocks " + number(static_cast<std::int64_t>(n)) + " to " +
                                          number(static_cast<std::int64_t>(last)) + " marked in use in the bitmap") +
                             ", but the file holds " + number(blocks) + " blocks"});
      // The loop's own step then goes on behind the run, so no block is reported twice.
      n = last;
    }
  }
  check_whole_blocks(length, problems);
  return problems;
}
