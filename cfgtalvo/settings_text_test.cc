/*
 * Checks read_settings on both forms by turning each result into one string and comparing it with
 * the expected one. Each table row pairs a text with either its changes, in order, or the full
 * refusal. A change in the wording of a message therefore fails these tests, including messages
 * that come from judge_value.
 */
#include "cfgtalvo/settings_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/byte_compare.h"

using namespace cfgtalvo;

namespace {

settings_read read(std::string_view text) { return read_settings(as_bytes(text)); }

// The changes as "name:bytes" words, or the refusal.
std::string told(const settings_read& r) {
  // `where` brings its own colon, so a lines refusal starts "refused:2: " and a JSON one "refused:
  // ".
  if (!r.problem.empty()) return "refused" + r.where + ": " + r.problem;
  std::string out;
  // Number and bytes are both printed whatever the setting uses: "io_drive:2: " is number 2 with
  // no bytes, and a text setting shows number 0.
  for (const setting_change& c : r.changes)
    out += std::string(name_of(c.which)) + ":" + std::to_string(c.number) + ":" + escaped(as_string(c.bytes)) + " ";
  return out;
}

}  // namespace

TEST(settings_text, the_lines_form) {
  // Drive letters count from A as 0, so c gives 2. The carriage return rows show that lines ending
  // in CR LF are refused when they hold a value.
  const struct {
    std::string text;
    std::string changes;
  } rows[] = {
      {"", ""},
      {"\n\n  \n\t\n", ""},
      {"# a comment\n  # another\nio_drive=c\n", "io_drive:2: "},
      {"auto_execute= x = y \\n #\n", "auto_execute:0: x = y \\\\n # "},
      {"significant_digits=9", "significant_digits:9: "},  // no line feed at the end
      {"clear_screen=\nauto_execute=\n", "clear_screen:0: auto_execute:0: "},
      {"io_drive=c\r\n", "refused:1: io_drive=c\r: must be a drive letter A to P, or *"},
      {"auto_execute=GO\r\n", "refused:1: auto_execute=GO\r: holds a carriage return, line feed or zero byte"},
      {"\nio_drive\n", "refused:2: io_drive: not a name=value line"},
      {" io_drive=A\n", "refused:1:  io_drive=A: unknown setting"},
      {"io_drive=A\nio_drive=A\n", "refused:2: io_drive=A: given twice"},
  };
  for (const auto& r : rows) EXPECT_EQ(r.changes, told(read(r.text))) << escaped(r.text);
}

TEST(settings_text, the_json_form_is_told_by_its_first_character) {
  // The drive * is stored as 254. The raw row gives no changes even though 200 and 99 are not
  // values these settings take.
  const struct {
    std::string text;
    std::string changes;
  } rows[] = {
      {" \r\n\t{}", ""},
      {"{\"io_drive\":\"*\",\"partition_size\":1}", "io_drive:254: partition_size:1: "},
      {"{\"control_c_breaking\":false,\"clear_screen\":[27,255]}", "control_c_breaking:0: clear_screen:0:\\x1B\\xFF "},
      {"{\"clear_screen\":null,\"auto_execute\":null}", "clear_screen:0: auto_execute:0: "},
      {"{\"error_message_file\":\"\"}", "error_message_file:0:            "},
      {"{\"auto_execute\":\"\\u00e9\\u0001\"}", "auto_execute:0:\\xE9\\x01 "},
      {"{\"significant_digits\":{\"raw\":[200]},\"io_drive\":{\"raw\":[99]}}", ""},
      {"{\"auto_execute\":\"\\u0100\"}",
       "refused: auto_execute: holds a character above code point 255, which no byte is"},
      {"{\"significant_digits\":9.0}", "refused: significant_digits: must be a whole number"},
      {"{\"significant_digits\":-1}", "refused: significant_digits: must be a whole number"},
      {"{\"clear_screen\":[256]}",
       "refused: clear_screen: must be 1 to 6 codes separated by commas, each 0 to 255 in "
       "decimal or in hexadecimal with a trailing H (27,91 or 1BH,5BH)"},
      {"{\"clear_screen\":\"27\"}", "refused: clear_screen: must be null or an array of 1 to 6 codes 0 to 255"},
      {"{\"io_drive\":{}}", "refused: io_drive: must be a value, or {\"raw\": [...]} to leave it as it is"},
      {"{\"routine_file_path\":null}", "refused: routine_file_path: must be a string"},
      {"[1]", "refused: not a JSON object of settings"},
  };
  for (const auto& r : rows) EXPECT_EQ(r.changes, told(read(r.text))) << r.text;
  // The text is 12 characters long, so the parser finds its end at column 13. Only the start is
  // compared, because the library's message goes on after it.
  EXPECT_TRUE(read("{\"io_drive\":").problem.starts_with("not valid JSON: parse error at line 1, column 13"));
  EXPECT_EQ("not valid JSON: number overflow parsing '1e999'", read("{\"partition_size\":1e999}").problem);
}
