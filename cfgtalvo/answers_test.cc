/*
 * Checks the answer functions against a fake console: each test queues the typed input, calls one
 * function, and compares both its result and the exact bytes printed. Most judgements are tables
 * of typed text and expected outcome, with the typed text added to a failure message. The fake
 * console and the answer buffer are shared state, so the helpers reset both before each line is
 * read.
 */
#include "cfgtalvo/answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/fake/fake_dos.h"
#include "tests/support/byte_compare.h"

using namespace cfgtalvo;

namespace {

// A fresh console with `input` to come and the answer buffer as at start.
void console_with(std::string_view input) {
  // The reset comes first, so that the input queued next is not lost with the old state.
  fake_dos::reset();
  fake_dos::set_input(input);
  reset_answer_buffer();
}

// Reads `typed` (one line) into the answer buffer, as a number question does.
void answer_with(std::string_view typed) {
  console_with(std::string(typed) + "\n");
  // A failed ASSERT leaves this helper only, not the test that called it.
  ASSERT_EQ(input::line, read_answer_line());
}

TEST(read_answer, prints_prompt_then_line_break_and_keeps_the_text) {
  console_with("\n");
  EXPECT_EQ(0, read_answer("Q? $"));
  // The first \r is the echo of the key that ends the line; the \r\n after it is the line break
  // read_answer adds.
  EXPECT_TRUE(same_bytes("Q? \r\r\n", fake_dos::output()));

  // 39 characters is the longest answer that fits, since the maximum of 40 counts the carriage
  // return.
  const std::string longest(39, 'k');
  console_with(longest + "\n");
  EXPECT_EQ(39, read_answer("$"));
  EXPECT_TRUE(same_bytes(as_bytes(longest), std::vector<std::uint8_t>(answer_text().begin(), answer_text().end())));
  EXPECT_TRUE(same_bytes(longest + "\r\r\n", fake_dos::output()));
}

TEST(read_answer, a_longer_answer_from_a_script_ends_the_run_uncut) {
  // One character more than fits: 39 k's and an x.
  console_with(std::string(39, 'k') + "x\n");
  EXPECT_EQ(std::nullopt, read_answer("$")) << "a cut answer came back";
  // The x is not echoed, and there is just one \r, from the line break of read_line, because no
  // line was completed.
  EXPECT_TRUE(same_bytes(std::string(39, 'k') + "\r\n", fake_dos::output()));
  EXPECT_TRUE(
      fake_dos::errors().ends_with(": standard input: answer longer than the 39 characters this question takes\n"))
      << fake_dos::errors();
}

TEST(read_answer, end_of_input_ends_the_run_with_a_line_break) {
  console_with("");
  EXPECT_EQ(std::nullopt, read_answer("Q? $"));
  EXPECT_TRUE(same_bytes("Q? \r\n", fake_dos::output()));
  // The input stays exhausted, so later questions end as well instead of taking the silence for an
  // empty answer, which would mean no or keep.
  EXPECT_EQ(yes_no::ended, ask_yes_no("$"));
  EXPECT_EQ(answer::ended, ask_drive("$", 0).outcome);
}

TEST(ask_yes_no, first_character_decides) {
  // "YN" and "ny" show that later characters are ignored, and " y" that leading blanks are not
  // skipped.
  const struct {
    std::string_view typed;
    yes_no expected;
  } cases[] = {
      {"", yes_no::no},       {"y", yes_no::yes},       {"Y", yes_no::yes}, {"yes", yes_no::yes},
      {"Yup", yes_no::yes},   {"YN", yes_no::yes},      {"n", yes_no::no},  {"N", yes_no::no},
      {"no", yes_no::no},     {"nonsense", yes_no::no}, {"ny", yes_no::no}, {"x", yes_no::invalid},
      {"1", yes_no::invalid}, {" y", yes_no::invalid},
  };
  for (const auto& c : cases) {
    console_with(std::string(c.typed) + "\n");
    EXPECT_EQ(c.expected, ask_yes_no("Change? $")) << c.typed;
    // The output stops at the echoed \r: ask_yes_no adds no line break.
    EXPECT_TRUE(same_bytes("Change? " + std::string(c.typed) + "\r", fake_dos::output())) << c.typed;
  }
}

TEST(ask_drive, shows_the_current_drive) {
  // The last two rows go past P, the last drive an answer may name: the current value is shown as
  // it is, and 200 wraps round to byte 9.
  const struct {
    std::uint8_t current;
    std::string_view shown;
  } cases[] = {{2, "C"}, {254, "*"}, {0, "A"}, {15, "P"}, {16, "Q"}, {200, "\x09"}};
  for (const auto& c : cases) {
    console_with("\n");
    // An empty answer is reported as keep, whatever the current drive, so even a value that could
    // not be typed can be kept.
    EXPECT_EQ(answer::keep, ask_drive("Drive ($", c.current).outcome);
    EXPECT_TRUE(same_bytes("Drive (" + std::string(c.shown) + "): \r", fake_dos::output()));
  }
}

TEST(ask_drive, judges_the_answer) {
  const struct {
    std::string_view typed;
    answer outcome;
    std::uint8_t drive;
  } cases[] = {
      {"", answer::keep, 0},     {"*", answer::value, 254},  {"a", answer::value, 0},    {"A", answer::value, 0},
      {"c", answer::value, 2},   {"p", answer::value, 15},   {"P", answer::value, 15},   {"Q", answer::invalid, 0},
      {"q", answer::invalid, 0}, {"AB", answer::invalid, 0}, {"C:", answer::invalid, 0}, {"**", answer::invalid, 0},
      {" ", answer::invalid, 0}, {"1", answer::invalid, 0},
  };
  for (const auto& c : cases) {
    console_with(std::string(c.typed) + "\n");
    // Current drive 7 is shown as H, which no row types, so a drive taken from the prompt instead
    // of the answer would be noticed.
    const drive_answer got = ask_drive("($", 7);
    EXPECT_EQ(c.outcome, got.outcome) << c.typed;
    // The drive has a meaning only beside the outcome value, so it is not compared for the others.
    if (c.outcome == answer::value) {
      EXPECT_EQ(c.drive, got.drive) << c.typed;
    }
    EXPECT_TRUE(same_bytes("(H): " + std::string(c.typed) + "\r", fake_dos::output())) << c.typed;
  }
}

TEST(parse_decimal, judges_within_the_limit_and_tells_each_refusal_once) {
  // The rows sit on both sides of each bound: 65535 and 65536 for the value, "00000" and "000000"
  // for a length limit of 5. With limit 2, "100" fails by its length alone.
  const struct {
    std::uint8_t limit;
    std::string_view typed;
    bool valid;
    std::uint16_t number;
  } cases[] = {
      {5, "", true, 0},          {5, "0", true, 0},         {5, "00000", true, 0},  {5, "07", true, 7},
      {5, "10000", true, 10000}, {5, "65535", true, 65535}, {5, "65536", false, 0}, {5, "99999", false, 0},
      {5, "000000", false, 0},   {5, "123456", false, 0},   {5, "12a", false, 0},   {5, " 12", false, 0},
      {5, "-1", false, 0},       {5, "+1", false, 0},       {2, "", true, 0},       {2, "00", true, 0},
      {2, "14", true, 14},       {2, "15", true, 15},       {2, "99", true, 99},    {2, "100", false, 0},
  };
  for (const auto& c : cases) {
    answer_with(c.typed);
    const std::string echo = std::string(c.typed) + "\r";
    const number_answer got = parse_decimal(c.limit);
    EXPECT_EQ(c.valid ? answer::value : answer::invalid, got.outcome) << c.typed;
    if (c.valid) {
      EXPECT_EQ(c.number, got.number) << c.typed;
    }
    // A refusal adds the message once, without the '$' that ends it in the source; a valid number
    // prints nothing beyond the echo.
    EXPECT_TRUE(same_bytes(c.valid ? echo : echo + "\r\nInvalid partition size", fake_dos::output())) << c.typed;
  }
}

TEST(parse_char_code, decimal_and_hexadecimal) {
  // "1F0H" fails at its third digit, as 1, 31, 496 passes 255, while "0FFH" passes because a
  // leading zero adds nothing. "1HH" fails because just one H is taken off and the other is no
  // digit.
  const struct {
    std::string_view typed;
    bool valid;
    std::uint8_t code;
  } cases[] = {
      {"0", true, 0},     {"00000", true, 0}, {"7", true, 7},     {"255", true, 255},  {"0255", true, 255},
      {"256", false, 0},  {"300", false, 0},  {"1000", false, 0}, {"A", false, 0},     {"F", false, 0},
      {" 1", false, 0},   {"1 ", false, 0},   {"-1", false, 0},   {"27", true, 27},    {"1bh", true, 27},
      {"FFH", true, 255}, {"ffh", true, 255}, {"FfH", true, 255}, {"0FFH", true, 255}, {"1FH", true, 31},
      {"10H", true, 16},  {"0H", true, 0},    {"0h", true, 0},    {"100H", false, 0},  {"1F0H", false, 0},
      {"H", false, 0},    {"h", false, 0},    {"GH", false, 0},   {"1H2", false, 0},   {"H1", false, 0},
      {"1HH", false, 0},  {"1G", false, 0},
  };
  for (const auto& c : cases) {
    // The text is handed over directly, so the answer buffer needs no reset; the fake is reset so
    // that the output test below sees this row alone.
    fake_dos::reset();
    const auto text = as_bytes(c.typed);
    const code_answer got = parse_char_code(text);
    EXPECT_EQ(c.valid ? answer::value : answer::invalid, got.outcome) << c.typed;
    if (c.valid) {
      EXPECT_EQ(c.code, got.code) << c.typed;
    }
    // parse_char_code stays silent even when it refuses; telling the user is left to its caller.
    EXPECT_EQ("", fake_dos::output()) << c.typed;
  }
}

TEST(digit_values, every_byte) {
  // The counter is wider than a byte, because a std::uint8_t would wrap to 0 before reaching 256
  // and the loop would not end.
  for (unsigned c = 0; c < 256; ++c) {
    const auto byte = static_cast<std::uint8_t>(c);
    const bool decimal = c >= '0' && c <= '9';
    EXPECT_EQ(decimal, decimal_digit_value(byte).has_value()) << c;
    const bool hex = decimal || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    EXPECT_EQ(hex, hex_digit_value(byte).has_value()) << c;
  }
  EXPECT_EQ(9, decimal_digit_value('9'));
  EXPECT_EQ(10, hex_digit_value('a'));
  EXPECT_EQ(15, hex_digit_value('F'));
}

}  // namespace
