/*
 * Runs the configuration block checks on executables built in memory. The helper executable makes
 * a file of a chosen length and tag, block_of cuts out as much of the block as that file holds,
 * and the tests hand both to the checks. Problems are compared by name and place, or by their full
 * text where the wording matters.
 */
#include "formats/config_check.h"
#include "formats/problem_names_for_tests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;

// A literal, not config_block_offset, so changing that constant makes these tests fail.
constexpr std::size_t block_at = 26892;

// The block as far as an executable of `length` bytes holds it.
bytes block_of(const bytes& file) {
  if (file.size() <= block_at) return {};
  return bytes(file.begin() + block_at,
               file.begin() + static_cast<std::ptrdiff_t>(std::min(file.size(), block_at + 512)));
}

bytes executable(std::size_t length, std::string_view tag = "5.4") {
  bytes file(block_at + 600, 0x90);
  file[0] = 'M';
  file[1] = 'Z';
  std::copy(tag.begin(), tag.end(), file.begin() + block_at + 15);
  // Cutting comes after the tag is in place, so a short length loses tag bytes as a truncated file
  // would: block_at + 16 keeps only the "5".
  file.resize(length);
  return file;
}

}  // namespace

TEST(config_check, what_cfgtalvo_accepts_and_why_it_refuses) {
  struct row {
    const char* name;
    bytes file;
    bool accepted;
    std::string problems;
  };
  // The tag's place is 26892 + 15 = 26907 even when the file ends before it. The cut is placed
  // where the block's bytes run out: 26892 + 16 = 26908 with one tag byte left, and 26892 itself
  // for the 100-byte file.
  const row rows[] = {
      {"the whole block, 5.4", executable(block_at + 512), true, ""},
      {"a longer executable", executable(block_at + 600), true, ""},
      {"a version tag changed", executable(block_at + 600, "5,4"), false, "version_tag@byte 26907 "},
      {"a block cut short", executable(block_at + 511), false, "config_block_cut_short@byte 27403 "},
      {"the tag cut short", executable(block_at + 16), false,
       "config_block_cut_short@byte 26908 version_tag@byte 26907 "},
      {"no block at all", executable(100), false, "config_block_cut_short@byte 26892 version_tag@byte 26907 "},
  };
  for (const row& r : rows) {
    const bytes block = block_of(r.file);
    EXPECT_EQ(r.accepted, config_block_accepted(block)) << r.name;
    EXPECT_EQ(r.problems, names_of(check_config_block(block, static_cast<std::int64_t>(r.file.size())))) << r.name;
    // Holds for the refused files too, because every row keeps its "MZ".
    EXPECT_TRUE(looks_like_executable(r.file, block)) << r.name;
  }
}

TEST(config_check, a_file_is_an_executable_by_its_signature_or_its_tag) {
  bytes unsigned_file = executable(block_at + 512);
  unsigned_file[0] = 0;
  EXPECT_TRUE(looks_like_executable(unsigned_file, block_of(unsigned_file)));
  bytes other = executable(block_at + 512, "6.0");
  other[0] = 0;
  EXPECT_FALSE(looks_like_executable(other, block_of(other)));
  EXPECT_FALSE(looks_like_executable(bytes{'M'}, bytes{}));
}

TEST(config_check, a_changed_tag_is_shown_visibly) {
  // The literal is split because \x takes in every hex digit after it: unsplit, \x014 would be a
  // single character.
  const bytes file = executable(block_at + 512, std::string_view("5\x01"
                                                                 "4",
                                                                 3));
  const auto problems = check_config_block(block_of(file), static_cast<std::int64_t>(file.size()));
  ASSERT_EQ(1u, problems.size());
  EXPECT_EQ("version tag is \"5\\x014\", not \"5.4\"", problems[0].text);
}
