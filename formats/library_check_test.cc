/*
 * Starts from a known library image, changes it, and compares the report with text in the form
 * name@place. Files go through a small helper that cuts off the head as the check expects it.
 * Sound files, new and grown, must give no problems, while the damaged ones must give exactly the
 * listed problems in order.
 */
#include "formats/library_check.h"
#include "formats/problem_names_for_tests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/expected_library.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// Passes at most the first three blocks, but the length of the whole file, so a file longer than
// the head is judged by its true size.
std::vector<layout_problem> check(const bytes& file) {
  const std::size_t head = std::min(file.size(), library_head_size);
  return check_library(std::span(file).first(head), static_cast<std::int64_t>(file.size()));
}

// Marks block n in use (clears its bit).
void use_block(bytes& file, std::size_t n) { file[1024 + 8 + n / 8] &= static_cast<std::uint8_t>(~(0x80u >> (n % 8))); }

// A damaged file with the full report it must give; each problem in the text is followed by a
// space.
struct damage {
  const char* name;
  bytes file;
  std::string problems;
};

}  // namespace

TEST(library_check, a_new_library_is_sound_and_three_blocks_are_in_use) {
  const bytes file = fixtures::expected_library::library();
  EXPECT_TRUE(looks_like_library(file));
  EXPECT_EQ("", names_of(check(file)));
  const library_facts f = library_facts_of(file, static_cast<std::int64_t>(file.size()));
  EXPECT_EQ(3, f.blocks);
  EXPECT_EQ(1024, f.block_size_field);
  EXPECT_EQ(11, f.format_constant);
  EXPECT_EQ(2, f.p_block_field);
  EXPECT_EQ(1, f.bitmap_block_field);
  EXPECT_EQ("RF", f.format_letters);
  EXPECT_EQ("1.1", f.version);
  EXPECT_EQ(3, f.in_use);
  EXPECT_EQ(8125, f.free);
  EXPECT_EQ(3, f.in_use_present);
  EXPECT_EQ(0, f.free_present);
}

TEST(library_check, a_grown_library_with_blocks_in_use_and_free_is_sound) {
  bytes file = fixtures::expected_library::library();
  // Six blocks: 0 to 2 belong to the library, 3 and 5 are marked next, and 4 stays free. That
  // makes 5 in use and 1 free among those present.
  file.resize(6 * 1024, 0);
  use_block(file, 3);
  use_block(file, 5);
  EXPECT_EQ("", names_of(check(file)));
  // The facts need only the head; the number of blocks comes from the length given beside it.
  const library_facts f = library_facts_of(std::span(file).first(library_head_size), 6 * 1024);
  EXPECT_EQ(5, f.in_use_present);
  EXPECT_EQ(1, f.free_present);
}

TEST(library_check, names_each_damage_with_its_place) {
  std::vector<damage> damages;
  {
    bytes f = fixtures::expected_library::library();
    f[10] = 12;
    damages.push_back({"a header byte changed", f, "header_byte@byte 10 "});
  }
  {
    bytes f = fixtures::expected_library::library();
    f[18] = '2';
    damages.push_back({"another version", f, "header_byte@byte 18 "});
  }
  {
    bytes f = fixtures::expected_library::library();
    // Header and bitmap remain, the P block is gone. The bitmap still marks block 2 in use, so the
    // same block is reported for two reasons.
    f.resize(2048);
    damages.push_back({"a library shorter than its bitmap says", f, "block_missing@block 2 in_use_past_end@block 2 "});
  }
  {
    bytes f = fixtures::expected_library::library();
    // Blocks 3 and 4 are neighbours and share one problem, placed at the first of them; block 9
    // gets its own.
    use_block(f, 3);
    use_block(f, 4);
    use_block(f, 9);
    damages.push_back({"blocks in use past the end", f, "in_use_past_end@block 3 in_use_past_end@block 9 "});
  }
  {
    bytes f = fixtures::expected_library::library();
    // 0x5F is 01011111 in bits: clear for blocks 0 and 2, set for block 1 and for those from 3 on.
    f[1024 + 8] = 0x5F;  // block 1, the bitmap itself, marked free
    damages.push_back({"the bitmap marked free", f, "own_block_free@block 1 "});
  }
  {
    bytes f = fixtures::expected_library::library();
    // The wrong letter and the wrong own number, 7 for 2, are separate problems, so the same name
    // and place come twice.
    f[2048] = 'Q';
    f[2048 + 6] = 7;
    damages.push_back({"a P block with another prefix", f, "block_prefix@block 2 block_prefix@block 2 "});
  }
  {
    bytes f = fixtures::expected_library::library();
    // One byte more than three blocks, so the place is 3 x 1024 = 3072.
    f.push_back(0);
    damages.push_back({"a torn tail", f, "not_whole_blocks@byte 3072 "});
  }
  for (const damage& d : damages) EXPECT_EQ(d.problems, names_of(check(d.file))) << d.name;
}

// Changing either mark is enough to refuse the file, and the letter's case matters.
TEST(library_check, a_library_is_told_by_its_type_letter_and_format_letters) {
  bytes f = fixtures::expected_library::library();
  f[15] = 'X';
  EXPECT_FALSE(looks_like_library(f));
  f = fixtures::expected_library::library();
  f[0] = 'h';
  EXPECT_FALSE(looks_like_library(f));
  // The right letter alone will not do: the head is too short to hold the format letters.
  EXPECT_FALSE(looks_like_library(bytes{'H'}));
}
