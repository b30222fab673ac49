/*
 * Tries the conversions on 512-byte blocks built in memory, without any file. The tests cover the
 * stored form of accepted values, the way from block to text and back, the exact bytes a change
 * touches, and the answers that depend on the block. Offsets are written as plain numbers, so a
 * field that moves in the layout makes these tests fail.
 */
#include "cfgtalvo/setting_values.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/support/byte_compare.h"

using namespace cfgtalvo;

namespace {

using block_bytes = std::array<std::uint8_t, 512>;

judged_value judge(setting s, std::string_view value) { return judge_value(s, as_bytes(value)); }

}  // namespace

// What each value form gives, as the field stores it.
TEST(setting_values, accepted_values_in_their_stored_form) {
  struct row {
    setting which;
    std::string value;
    std::uint16_t number;
    std::string stored;  // the bytes
  };
  // The row with 0FFH gives its length of 6 because its bytes begin with a zero, which would end a
  // plain literal. The pathname of 147 characters is the longest: from offset 364 it reaches 510,
  // leaving the last byte, 511, for its zero.
  const row rows[] = {
      {setting::partition_size, "65535", 65535, ""},
      {setting::partition_size, "07", 7, ""},
      {setting::io_drive, "*", 254, ""},
      {setting::io_drive, "a", 0, ""},
      {setting::error_message_drive, "P", 15, ""},
      {setting::routine_file_path, "c:\\talvo\\r.dat", 0, "C:\\TALVO\\R.DAT"},
      {setting::routine_file_path, "", 0, ""},
      {setting::routine_file_path, std::string(147, 'x'), 0, std::string(147, 'X')},
      {setting::error_message_file, "abc.def", 0, "ABC     DEF"},
      {setting::error_message_file, "abc", 0, "ABC        "},
      {setting::error_message_file, ".txt", 0, "        TXT"},
      {setting::error_message_file, "abc.", 0, "ABC        "},
      {setting::error_message_file, "abcdefgh.txt", 0, "ABCDEFGHTXT"},
      {setting::error_message_file, "x y.z!", 0, "X Y     Z! "},
      {setting::error_message_file, ".", 0, "           "},
      {setting::clear_screen, "1BH,91,50,4AH", 0, "\x1B\x5B\x32\x4A"},
      {setting::clear_screen, "0,255,0FFH,00000,1h,ffH", 0, std::string("\0\xFF\xFF\0\x01\xFF", 6)},
      {setting::clear_screen, "", 0, ""},
      {setting::auto_execute, "do ^A $ \\", 0, "do ^A $ \\"},
      {setting::auto_execute, std::string(254, 'c'), 0, std::string(254, 'c')},
      {setting::auto_execute, "", 0, ""},
      {setting::control_c_breaking, "ON", 1, ""},
      {setting::control_c_breaking, "yes", 1, ""},
      {setting::control_c_breaking, "True", 1, ""},
      {setting::control_c_breaking, "1", 1, ""},
      {setting::control_g_talk_through, "off", 0, ""},
      {setting::control_g_talk_through, "NO", 0, ""},
      {setting::control_g_talk_through, "false", 0, ""},
      {setting::control_g_talk_through, "0", 0, ""},
      {setting::significant_digits, "14", 14, ""},
      {setting::significant_digits, "01", 1, ""},
  };
  for (const row& r : rows) {
    const judged_value j = judge(r.which, r.value);
    // Has to be an ASSERT, as the lines after it read the change.
    ASSERT_TRUE(j.change.has_value()) << name_of(r.which) << "=" << r.value << ": " << j.problem;
    EXPECT_EQ(r.which, j.change->which);
    EXPECT_EQ(r.number, j.change->number) << name_of(r.which) << "=" << r.value;
    EXPECT_TRUE(same_bytes(r.stored, as_string(j.change->bytes))) << name_of(r.which) << "=" << r.value;
  }
}

TEST(setting_values, shown_values_are_taken_back_as_they_are) {
  block_bytes b{};
  // The filler makes a read past a stored length visible as Q. It also supplies
  // control_g_talk_through, which is expected as on because the filler is not zero.
  b.fill('Q');
  b[5] = 254;
  b[6] = 3;
  b[7] = 0;
  b[8] = 0x1B;
  b[9] = 255;
  b[13] = 12;
  // Low byte first: 39H and 30H make 3039H, which is 12345.
  b[28] = 0x39;
  b[29] = 0x30;
  b[30] = 15;
  // Eight name characters and three of extension. The blank in front and the one inside stay, the
  // padding goes, and the result is " A B.C".
  const std::string_view name = " A B    C  ";
  std::copy(name.begin(), name.end(), b.begin() + 32);
  // Neither 0 nor the 1 that a change writes, yet it counts as defined.
  b[103] = 200;
  b[104] = 3;
  b[105] = ' ';
  b[106] = 0xE9;
  b[107] = ' ';
  b[108] = 13;
  b[361] = 0;
  b[362] = 41;
  b[363] = 2;
  b[364] = '\\';
  b[365] = 0xE9;
  b[366] = 0;
  // In the order of the setting values, because the loop uses the setting itself as the index.
  const std::vector<std::string> shown{"12345", "*", "\\\xE9", "P", " A B.C", "0,27,255", " \xE9 ", "off", "on", "12"};
  for (const setting s : all_settings) {
    SCOPED_TRACE(std::string(name_of(s)));
    ASSERT_FALSE(unwritable_value(b, s));
    const std::vector<std::uint8_t> value = shown_value(b, s);
    EXPECT_TRUE(same_bytes(shown[static_cast<std::size_t>(s)], as_string(value)));
    // What is shown must be accepted and then be found in the same block, or importing a listing
    // would write settings that have not changed.
    const judged_value j = judge_value(s, value);
    ASSERT_TRUE(j.change.has_value()) << j.problem;
    EXPECT_TRUE(holds(b, *j.change));  // so never written again
  }
}

TEST(setting_values, a_change_touches_its_own_bytes_only) {
  block_bytes b{};
  // 77H is the letter w and differs from the bytes written in the cases below, so each write shows
  // up.
  b.fill(0x77);
  b[362] = 41;
  b[363] = 5;  // "wwwww", no zero after it
  // Gives the offsets that differ after one change. A byte rewritten with its old value is not
  // listed.
  const auto changed_bytes = [&b](setting s, std::string_view value) {
    block_bytes after = b;
    apply_change(after, *judge(s, value).change);
    std::string at;
    for (std::size_t i = 0; i < after.size(); ++i)
      if (after[i] != b[i]) at += std::to_string(i) + " ";
    return at;
  };
  EXPECT_EQ("28 29 ", changed_bytes(setting::partition_size, "1"));
  // The old text's end, the length, the text and its zero.
  EXPECT_EQ("363 364 365 366 369 ", changed_bytes(setting::routine_file_path, "ab"));
  // The new length, the zero at the start of the text, and the zero at the old end, 364 + 5.
  EXPECT_EQ("363 364 369 ", changed_bytes(setting::routine_file_path, ""));
  // The length and a single code; the other five places are left alone. With no codes, below, just
  // the length changes.
  EXPECT_EQ("6 7 ", changed_bytes(setting::clear_screen, "1"));
  EXPECT_EQ("6 ", changed_bytes(setting::clear_screen, ""));
  // Defined byte, length, the G and its carriage return. For the empty command the carriage return
  // moves up to 105.
  EXPECT_EQ("103 104 105 106 ", changed_bytes(setting::auto_execute, "G"));
  EXPECT_EQ("103 104 105 ", changed_bytes(setting::auto_execute, ""));
  // All eleven bytes change, as the short name and extension are filled up with blanks.
  EXPECT_EQ("32 33 34 35 36 37 38 39 40 41 42 ", changed_bytes(setting::error_message_file, "a.b"));
  EXPECT_EQ("361 ", changed_bytes(setting::control_c_breaking, "off"));
}

TEST(setting_values, a_pathname_longer_than_this_block_takes_is_refused_with_the_block) {
  block_bytes b{};
  b[362] = 41;
  // 41 characters pass judge_value, which knows just the general limit; the block's size byte of
  // 41 then allows 40, and 42 allows them all.
  const auto change = *judge(setting::routine_file_path, std::string(41, 'a')).change;
  EXPECT_EQ("longer than the 40 characters this executable's pathname takes", refusal_for(b, change));
  b[362] = 42;
  EXPECT_EQ("", refusal_for(b, change));
  b[362] = 0;  // taken as 1 by the editor: nothing but an empty pathname
  EXPECT_EQ("", refusal_for(b, *judge(setting::routine_file_path, "").change));
  EXPECT_NE("", refusal_for(b, *judge(setting::routine_file_path, "a").change));
}

TEST(setting_values, a_value_no_editor_wrote_is_never_held) {
  block_bytes b{};
  b[13] = 0;
  EXPECT_FALSE(holds(b, *judge(setting::significant_digits, "1").change));
  b[103] = 255;  // defined, empty
  b[105] = 13;
  EXPECT_FALSE(holds(b, *judge(setting::auto_execute, "").change));
  // The same record with the defined byte at 0 is the deletion, so the empty command now counts as
  // held.
  b[103] = 0;
  EXPECT_TRUE(holds(b, *judge(setting::auto_execute, "").change));
}
