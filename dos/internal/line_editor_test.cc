/*
 * Checks the line editor without any device, by feeding it typed bytes and comparing the record,
 * the echo and the way the line ended. The helper edit plays the caller: it starts an editor on a
 * fresh record, feeds bytes until a step other than more comes back, and then finishes the line.
 * Tables of cases run through it for pipes and terminals, and one test drives the editor directly
 * to go on feeding after the record is full.
 */
#include "dos/internal/line_editor.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/support/byte_compare.h"

namespace {

// What one run of edit left behind. At most one of ended, end_of_input and too_long is set; none
// is when the typed bytes run out first.
struct edited_line {
  std::string text;  // the record's text, by its count
  std::string echo;
  bool ended = false;  // edit_step::done reached
  bool end_of_input = false;
  bool too_long = false;
  std::size_t fed = 0;  // bytes taken before the line ended
  bool carriage_return_stored = false;
};

// Feeds `typed` into a record of `maximum`, as a line input would.
edited_line edit(std::string_view typed, std::uint8_t maximum, bool terminal, std::size_t record_size = 260) {
  // The filler 0xEE is neither a carriage return nor a likely count, so what the editor failed to
  // store is noticed. At the default 260 bytes only the maximum limits the text: even 255 needs no
  // more than 2 + 254 + 1 = 257.
  std::vector<std::uint8_t> record(record_size, 0xEE);
  // Must be at least 1 for carriage_return_stored to hold, since line_editor_finish stores no
  // carriage return for a maximum of 0.
  record[0] = maximum;
  line_editor editor;
  line_editor_start(editor, record, terminal);
  edited_line result;
  for (const char c : typed) {
    const edit_step step = line_editor_feed(editor, static_cast<std::uint8_t>(c), result.echo);
    // Counted before the step is examined, so the byte that ended the line is included.
    ++result.fed;
    if (step == edit_step::end_of_input) {
      result.end_of_input = true;
      // Ended input leaves no answer, so the line is not finished and text stays empty.
      return result;
    }
    if (step == edit_step::too_long) {
      result.too_long = true;
      break;
    }
    if (step == edit_step::done) {
      result.ended = true;
      break;
    }
  }
  // Runs for a line that was too long as well, so the part that fit gets its count and carriage
  // return.
  line_editor_finish(editor, result.echo);
  // Byte 1 holds the count and the text starts at byte 2. For "abc" the count is 3, and the
  // carriage return is looked for at byte 5.
  result.text.assign(record.begin() + 2, record.begin() + 2 + record[1]);
  result.carriage_return_stored = record[2 + record[1]] == 13;
  return result;
}

// One row of the tables: what is typed into which record, then the text and echo expected.
struct line_case {
  const char* name;
  std::string_view typed;
  std::uint8_t maximum;
  bool terminal;
  std::string_view text;
  std::string_view echo;
};

TEST(line_editor, edits_lines_as_the_console_does) {
  // A maximum includes the carriage return: 10 stores nine characters, and 3 stores two, so "abcd"
  // on a terminal keeps "ab" and rings for both c and d. The pipe rows store backspace, ESC and
  // Ctrl-U as plain characters, while a terminal acts on them.
  const std::array cases{
      line_case{"plain line", "abc\n", 10, false, "abc", "abc\r"},
      line_case{"empty line", "\n", 10, false, "", "\r"},
      line_case{"CR LF line end", "abc\r\n", 10, false, "abc", "abc\r"},
      line_case{"maximum leaves room for CR", "123456789\r\n", 10, false, "123456789", "123456789\r"},
      line_case{"maximum 1 takes an empty line", "\n", 1, false, "", "\r"},
      line_case{"pipe keeps backspace byte", "a\bb\n", 10, false, "a\bb", "a\bb\r"},
      line_case{"terminal Enter is CR", "abc\r", 10, true, "abc", "abc\r"},
      line_case{"terminal backspace",
                "abx\x7f"
                "c\r",
                10, true, "abc", "abx\b \bc\r"},
      line_case{"terminal backspace on empty", "\b\bz\r", 10, true, "z", "z\r"},
      line_case{"terminal escape discards",
                "ab\x1b"
                "cd\r",
                10, true, "cd", "ab\b \b\b \bcd\r"},
      line_case{"terminal bell beyond maximum", "abcd\r", 3, true, "ab", "ab\a\a\r"},
      line_case{"pipe keeps escapes and controls", "a\x1b[Db\tc\x15\n", 20, false, "a\x1b[Db\tc\x15",
                "a\x1b[Db\tc\x15\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const edited_line line = edit(c.typed, c.maximum, c.terminal);
    EXPECT_TRUE(same_bytes(c.text, line.text));
    EXPECT_TRUE(same_bytes(c.echo, line.echo));
    EXPECT_TRUE(line.carriage_return_stored);
    EXPECT_FALSE(line.too_long);
  }
}

// Not on a terminal, the first character beyond the capacity ends the line
// as too long, whatever follows; the record keeps what fit.
TEST(line_editor, a_script_answer_beyond_the_maximum_is_too_long) {
  const struct {
    std::string_view typed;
    std::uint8_t maximum;
    std::size_t record_size;
    std::string_view text;
    // Includes the character that did not fit: with a maximum of 10 nine are stored and the X is
    // the tenth. In "1234\r\r5" the two skipped carriage returns count as fed, which makes 7.
    std::size_t fed;
  } cases[] = {
      {"123456789XYZ\n", 10, 260, "123456789", 10},
      {"ab\n", 1, 260, "", 1},
      {"1234\r\r5", 5, 260, "1234", 7},  // CRs are no characters
      {"abcdefgh", 255, 6, "abc", 4},    // the record's room, not the maximum
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const edited_line line = edit(c.typed, c.maximum, false, c.record_size);
    EXPECT_TRUE(line.too_long);
    EXPECT_EQ(c.fed, line.fed);
    EXPECT_TRUE(same_bytes(c.text, line.text));
    EXPECT_TRUE(line.carriage_return_stored);
  }
  // The same overflow on a terminal is not an error: the typist can still correct the line.
  EXPECT_FALSE(edit("abcd\r", 3, true).too_long);  // a terminal rings the bell instead
}

// The keys of a terminal that are no characters of the answer.
TEST(line_editor, terminal_keys_edit_and_are_never_stored) {
  // A sequence leaves neither text nor echo, while a lone Escape takes effect only with the next
  // key. In "ab", Escape, Enter, the Enter first erases both characters and then ends the line. A
  // CR inside an unfinished sequence likewise breaks it off and still counts as Enter.
  const std::array cases{
      line_case{"left arrow", "ab\x1b[Dc\r", 10, true, "abc", "abc\r"},
      line_case{"delete key", "ab\x1b[3~c\r", 10, true, "abc", "abc\r"},
      line_case{"home, end", "\x1b[Ha\x1b[Fb\r", 10, true, "ab", "ab\r"},
      line_case{"ss3 arrows and F1", "\x1bOAa\x1bOP\r", 10, true, "a", "a\r"},
      line_case{"F5, shift-up", "\x1b[15~\x1b[1;2Ax\r", 10, true, "x", "x\r"},
      line_case{"a sequence costs no room", "ab\x1b[Dc\r", 3, true, "ab", "ab\a\r"},
      line_case{"a broken sequence", "ab\x1b[1\r", 10, true, "ab", "ab\r"},
      // '@' and '~' are the lowest and highest final bytes: the key after is a key.
      line_case{"a sequence ending in @", "ab\x1b[2@c\r", 10, true, "abc", "abc\r"},
      line_case{"a sequence ending in ~", "ab\x1b[2~c\r", 10, true, "abc", "abc\r"},
      line_case{"escape, Enter", "ab\x1b\r", 10, true, "", "ab\b \b\b \b\r"},
      line_case{"escape, Enter as LF", "ab\x1b\n", 10, true, "", "ab\b \b\b \b\r"},
      line_case{"escape, escape",
                "ab\x1b\x1b"
                "c\r",
                10, true, "c", "ab\b \b\b \bc\r"},
      line_case{"ctrl-u erases",
                "abc\x15"
                "d\r",
                10, true, "d", "abc\b \b\b \b\b \bd\r"},
      line_case{"ctrl-u on empty", "\x15x\r", 10, true, "x", "x\r"},
      line_case{"controls ring", "a\tb\x01\x07\x1a\r", 10, true, "ab", "a\ab\a\a\a\r"},
      line_case{"ctrl-d within a line rings", "a\x04\r", 10, true, "a", "a\a\r"},
      line_case{"bytes above 127 stay", "\xc3\xa9\r", 10, true, "\xc3\xa9", "\xc3\xa9\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const edited_line line = edit(c.typed, c.maximum, c.terminal);
    EXPECT_TRUE(same_bytes(c.text, line.text));
    EXPECT_TRUE(same_bytes(c.echo, line.echo));
    EXPECT_TRUE(line.ended);
  }
}

TEST(line_editor, never_writes_past_a_short_record) {
  // A maximum of 255 in a record of 6 bytes: room for 3 characters and the CR.
  std::vector<std::uint8_t> record(6, 0);
  record[0] = 255;
  line_editor editor;
  line_editor_start(editor, record, false);
  std::string echo;
  // The steps are ignored on purpose of the test: five characters arrive after the room is used
  // up, and each must leave the record untouched.
  for (const char c : std::string_view("abcdefgh")) line_editor_feed(editor, static_cast<std::uint8_t>(c), echo);
  line_editor_finish(editor, echo);
  // The capacity is the smaller of 255 - 1 and 6 - 2 - 1, so 3. The carriage return then falls on
  // the last byte, and the maximum in byte 0 stays as it was.
  EXPECT_EQ(3, record[1]);
  EXPECT_TRUE(same_bytes(std::string_view("\xFF\x03"
                                          "abc\r",
                                          6),
                         as_string(record)));
  EXPECT_TRUE(same_bytes("abc\r", echo));
}

TEST(line_editor, ctrl_d_on_an_empty_terminal_line_ends_input) {
  EXPECT_TRUE(edit("\x04", 10, true).end_of_input);
  // What counts is that the answer is empty now, not that nothing was ever typed.
  EXPECT_TRUE(edit("ab\x15\x04", 10, true).end_of_input);  // emptied first
  EXPECT_FALSE(edit("a\x04\r", 10, true).end_of_input);
}

}  // namespace
