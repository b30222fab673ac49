/*
 * Checks the warnings, setting names and byte ranges of a configuration block on blocks built in
 * memory. Each test begins with a block that gives no warning, overwrites a few bytes and looks at
 * what the settings functions return. The table test compares the warnings as one joined string,
 * so a surplus, missing or misordered one fails a row just as a wrong offset does.
 */
#include "formats/config_settings.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "formats/problem_names_for_tests.h"

namespace {

using block_bytes = std::array<std::uint8_t, 512>;

// Offsets written out, apart from the layout's own constants, so that a
// wrong constant there shows.
constexpr std::int64_t at_file = 26892;

// Every value one an editor writes: the fixture of the whole table.
block_bytes editor_written() {
  // The filler is not zero, so code that leans on zeroed padding around a value is likely to show.
  // The closing bytes must therefore be written out: the CR at 105 + 2 = 107, the zero at 364 + 4
  // = 368.
  block_bytes b{};
  b.fill(0x55);
  b[5] = 2;  // I/O drive C
  b[6] = 2;  // clear screen 27 91
  b[7] = 27;
  b[8] = 91;
  b[13] = 9;     // significant digits
  b[25] = 0;     // Control-G off
  b[28] = 0x00;  // partition 32768
  b[29] = 0x80;
  b[30] = 254;  // error drive *
  const std::string_view name = "TALVOERRMSG";
  std::copy(name.begin(), name.end(), b.begin() + 32);
  b[103] = 1;  // auto-execute "GO", CR
  b[104] = 2;
  b[105] = 'G';
  b[106] = 'O';
  b[107] = 13;
  b[361] = 1;
  // The maximum counts one more than the characters it admits: 41 allows 40.
  b[362] = 41;  // pathname "C:\X", zero
  b[363] = 4;
  const std::string_view path = "C:\\X";
  std::copy(path.begin(), path.end(), b.begin() + 364);
  b[368] = 0;
  return b;
}

// The array converts to the fixed-size span only when the lengths agree, so a config_block_size
// other than 512 stops the build here.
std::string warnings_of(const block_bytes& b) { return names_of(config_warnings(b)); }

// The closing space lets expectations be joined with +; offset 5 of io_drive gives "io_drive@byte
// 26897 ".
std::string at(std::string_view name, std::int64_t offset) {
  return std::string(name) + "@byte " + std::to_string(at_file + offset) + " ";
}

}  // namespace

TEST(config_settings, every_value_no_editor_writes_is_a_warning_at_its_byte) {
  struct row {
    const char* what;
    std::function<void(block_bytes&)> change;
    std::string warnings;
  };
  // Expected warnings stand in the order of the settings, not of their bytes: the last row has
  // byte 28 before 5 and 13, and the pathname maximum at 362 follows the pathname at 363. A
  // setting yields at most one warning, however many of its bytes are off.
  const row rows[] = {
      {"nothing", [](block_bytes&) {}, ""},
      {"partition size 0", [](block_bytes& b) { b[28] = b[29] = 0; }, at("partition_size", 28)},
      {"partition size 1", [](block_bytes& b) { b[28] = 1, b[29] = 0; }, ""},
      {"I/O drive 16", [](block_bytes& b) { b[5] = 16; }, at("io_drive", 5)},
      {"I/O drive 99", [](block_bytes& b) { b[5] = 99; }, at("io_drive", 5)},
      {"I/O drive 15 (P)", [](block_bytes& b) { b[5] = 15; }, ""},
      {"error drive 253", [](block_bytes& b) { b[30] = 253; }, at("error_message_drive", 30)},
      {"error drive 255", [](block_bytes& b) { b[30] = 255; }, at("error_message_drive", 30)},
      {"significant digits 0", [](block_bytes& b) { b[13] = 0; }, at("significant_digits", 13)},
      {"significant digits 15", [](block_bytes& b) { b[13] = 15; }, at("significant_digits", 13)},
      {"significant digits 200", [](block_bytes& b) { b[13] = 200; }, at("significant_digits", 13)},
      {"significant digits 14", [](block_bytes& b) { b[13] = 14; }, ""},
      {"clear screen length 7", [](block_bytes& b) { b[6] = 7; }, at("clear_screen", 6)},
      {"clear screen length 6", [](block_bytes& b) { b[6] = 6; }, ""},
      {"clear screen undefined", [](block_bytes& b) { b[6] = 0; }, ""},
      {"a dot in the error file", [](block_bytes& b) { b[35] = '.'; }, at("error_message_file", 35)},
      {"a lower-case letter in it", [](block_bytes& b) { b[42] = 'g'; }, at("error_message_file", 42)},
      {"a zero byte in it", [](block_bytes& b) { b[32] = 0; }, at("error_message_file", 32)},
      {"a blank name", [](block_bytes& b) { std::fill(b.begin() + 32, b.begin() + 43, ' '); }, ""},
      {"pathname length 200", [](block_bytes& b) { b[363] = 200; }, at("routine_file_path", 363)},
      {"pathname length 148", [](block_bytes& b) { b[362] = 149, b[363] = 148; },
       at("routine_file_path", 363) + at("routine_file_path_max", 362)},
      {"pathname past its maximum",
       [](block_bytes& b) {
         // The count still says 4, one too many for this maximum. Although the zero at 367 now
         // lies inside the counted text, the warning is expected at the count, byte 363.
         b[362] = 4;  // 3 characters
         b[367] = 0;
       },
       at("routine_file_path", 363)},
      {"pathname maximum 200", [](block_bytes& b) { b[362] = 200; }, at("routine_file_path_max", 362)},
      {"pathname maximum 148", [](block_bytes& b) { b[362] = 148; }, ""},
      {"pathname without its zero", [](block_bytes& b) { b[368] = 'Y'; }, at("routine_file_path", 368)},
      {"a carriage return in the pathname", [](block_bytes& b) { b[365] = 13; }, at("routine_file_path", 365)},
      {"a line feed in the pathname", [](block_bytes& b) { b[365] = 10; }, at("routine_file_path", 365)},
      {"a zero byte in the pathname", [](block_bytes& b) { b[364] = 0; }, at("routine_file_path", 364)},
      {"a lower-case letter in the pathname", [](block_bytes& b) { b[367] = 'x'; }, at("routine_file_path", 367)},
      {"an empty pathname", [](block_bytes& b) { b[363] = 0, b[364] = 0; }, ""},
      {"auto-execute length 255", [](block_bytes& b) { b[104] = 255; }, at("auto_execute", 104)},
      {"auto-execute length 254, CR at 359",
       [](block_bytes& b) {
         // The longest command that fits: text in 105 to 358, as the fill's end is exclusive, and
         // the CR at 105 + 254 = 359.
         b[104] = 254;
         std::fill(b.begin() + 105, b.begin() + 359, 'A');
         b[359] = 13;
       },
       ""},
      {"auto-execute without its CR", [](block_bytes& b) { b[107] = 0; }, at("auto_execute", 107)},
      {"a CR in the command", [](block_bytes& b) { b[105] = 13; }, at("auto_execute", 105)},
      {"a zero byte in the command", [](block_bytes& b) { b[106] = 0; }, at("auto_execute", 106)},
      {"typed empty and not deleted", [](block_bytes& b) { b[103] = 255, b[104] = 0, b[105] = 13; },
       at("auto_execute", 103)},
      {"defined but empty", [](block_bytes& b) { b[103] = 1, b[104] = 0, b[105] = 13; }, at("auto_execute", 103)},
      {"a command of any defined byte", [](block_bytes& b) { b[103] = 255; }, ""},
      {"undefined, whatever its text", [](block_bytes& b) { b[103] = 0, b[104] = 255, b[105] = 0; }, ""},
      {"switches of any byte", [](block_bytes& b) { b[25] = 7, b[361] = 255; }, ""},
      {"three at once", [](block_bytes& b) { b[5] = 16, b[13] = 0, b[28] = b[29] = 0; },
       at("partition_size", 28) + at("io_drive", 5) + at("significant_digits", 13)},
  };
  for (const row& r : rows) {
    // A fresh block for each row keeps one row's change from reaching the next.
    block_bytes b = editor_written();
    r.change(b);
    EXPECT_EQ(r.warnings, warnings_of(b)) << r.what;
  }
}

TEST(config_settings, a_warning_says_what_was_found) {
  block_bytes b = editor_written();
  b[13] = 200;
  b[103] = 255;
  b[104] = 0;
  const auto warnings = config_warnings(b);
  // Ends the test on a wrong count, since the lines below index both elements.
  ASSERT_EQ(2u, warnings.size());
  EXPECT_EQ("auto-execute command defined but empty (byte 103 is 255: typed empty and not deleted)", warnings[0].text);
  EXPECT_EQ("significant digits 200: its editor writes 1 to 14", warnings[1].text);
}

TEST(config_settings, names_and_the_bytes_of_each_value) {
  for (const setting s : all_settings) EXPECT_EQ(s, setting_named(name_of(s)));
  EXPECT_FALSE(setting_named("Partition_size"));
  // The maximum has a warning name of its own but is no setting, so the lookup must refuse it.
  EXPECT_FALSE(setting_named("routine_file_path_max"));
  block_bytes b = editor_written();
  const auto bytes = [&b](setting s) {
    const field_bytes f = setting_bytes(b, s);
    return std::pair{f.at, f.size};
  };
  EXPECT_EQ(std::pair(std::size_t{363}, std::size_t{6}), bytes(setting::routine_file_path));  // length, text, zero
  EXPECT_EQ(std::pair(std::size_t{103}, std::size_t{5}), bytes(setting::auto_execute));  // defined, length, text, CR
  EXPECT_EQ(std::pair(std::size_t{6}, std::size_t{3}), bytes(setting::clear_screen));
  // Counts too large are held to their fields: the pathname would end at 364 + 255 + 1 = 620 but
  // stops at 512, the command at 361 but stops at 360, and the clear-screen value keeps its count
  // byte and six codes.
  b[363] = 255;
  b[104] = 255;
  b[6] = 200;
  EXPECT_EQ(512u, bytes(setting::routine_file_path).first + bytes(setting::routine_file_path).second);
  EXPECT_EQ(360u, bytes(setting::auto_execute).first + bytes(setting::auto_execute).second);
  EXPECT_EQ(std::pair(std::size_t{6}, std::size_t{7}), bytes(setting::clear_screen));
}
