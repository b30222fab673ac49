/*
 * Reads console answers into one shared buffer, run.answers, and turns their text into a yes or
 * no, a drive, a number or a character code. The ask functions prompt, read and judge in one call,
 * while parse_decimal judges whatever the last read left, so a read has to come first. A read that
 * yields no usable line prints a line break, tells the reason and sets the flag that
 * input_has_ended gives. The judging functions that take a text neither read nor print.
 */
#include "cfgtalvo/answers.h"

#include <algorithm>

#include "cfgtalvo/state.h"
#include "cfgtalvo/value_printing.h"
#include "dos/console.h"
#include "dos/report.h"

namespace cfgtalvo {
namespace {

// Starts with its own line break because read_answer_line leaves none after the answer.
constexpr std::string_view invalid_number = "\r\nInvalid partition size$";
constexpr std::string_view drive_close = "): $";

constexpr std::uint16_t largest_number = 65535;
constexpr std::uint8_t largest_code = 255;

bool is_letter_h(std::uint8_t c) { return c == 'H' || c == 'h'; }

// The answer's digits in base 10 or 16, at most `largest`.
std::optional<unsigned> digits_value(std::span<const std::uint8_t> digits, unsigned base, unsigned largest) {
  // Empty digits give 0, so a caller that must refuse an empty text tests for it first.
  unsigned value = 0;
  for (const std::uint8_t c : digits) {
    const std::optional<std::uint8_t> digit = base == 16 ? hex_digit_value(c) : decimal_digit_value(c);
    if (!digit) return std::nullopt;
    value = value * base + *digit;
    // Tested after each digit, not at the end, so value cannot grow until it wraps. With largest
    // 65535, "65536" reaches 6553, then 65536, and is refused; leading zeros add nothing.
    if (value > largest) return std::nullopt;
  }
  return value;
}

}  // namespace

void reset_answer_buffer() { run.answers = {}; }

// A script's answer longer than its field is never cut into a shorter one
// (a cut path could name another executable): the run ends at it.
input read_line(std::span<std::uint8_t> record) {
  // Both outcomes other than a line end the run here, but each is reported with its own reason.
  const line_outcome got = dos_read_buffered_line(record);
  if (got == line_outcome::line) return input::line;
  print_line_break();
  if (got == line_outcome::too_long)
    dos_report_answer_too_long(dos_line_capacity(record));
  else
    dos_report_input_ended();
  run.answers.input_ended = true;
  return input::ended;
}

bool input_has_ended() { return run.answers.input_ended; }

input read_answer_line() { return read_line(run.answers.buffer); }

std::span<const std::uint8_t> answer_text() {
  // The count byte is held to 39 so that the span stays inside the buffer. The span views the
  // buffer itself, so the next read changes what it shows.
  const std::size_t count = std::min<std::size_t>(run.answers.buffer[line_record_count], answer_max - 1);
  return std::span<const std::uint8_t>(run.answers.buffer).subspan(line_record_text, count);
}

std::optional<std::uint8_t> read_answer(std::string_view prompt) {
  dos_print_message(prompt);
  if (read_answer_line() == input::ended) return std::nullopt;
  print_line_break();
  // The cast loses nothing, since answer_text gives at most 39 bytes.
  return static_cast<std::uint8_t>(answer_text().size());
}

yes_no ask_yes_no(std::string_view prompt) {
  dos_print_message(prompt);
  // Unlike read_answer, this prints no line break after the answer; a caller that wants one prints
  // it.
  if (read_answer_line() == input::ended) return yes_no::ended;
  const auto text = answer_text();
  if (text.empty()) return yes_no::no;
  if (text[0] == 'Y' || text[0] == 'y') return yes_no::yes;
  if (text[0] == 'N' || text[0] == 'n') return yes_no::no;
  return yes_no::invalid;
}

drive_answer ask_drive(std::string_view prompt, std::uint8_t current) {
  dos_print_message(prompt);
  // The sum is cut to one byte and not checked against P: 2 shows C, 16 shows Q, and 200 gives 265
  // - 256 = 9, a tab.
  dos_print_char(current == drive_star ? '*' : static_cast<std::uint8_t>('A' + current));
  dos_print_message(drive_close);
  if (read_answer_line() == input::ended) return drive_answer{answer::ended, 0};
  return drive_of(answer_text());
}

number_answer parse_decimal(std::uint8_t limit) {
  const number_answer number = decimal_value(answer_text(), limit);
  // Each invalid outcome is told here, since decimal_value is silent; a caller that reported it
  // again would print the message twice.
  if (number.outcome == answer::invalid) return report_invalid_number();
  return number;
}

number_answer decimal_value(std::span<const std::uint8_t> text, std::uint8_t limit) {
  // The limit counts characters, not significant digits: with limit 5, "000000" is refused
  // although its value is 0.
  if (text.size() > limit) return number_answer{answer::invalid, 0};
  const auto value = digits_value(text, 10, largest_number);
  if (!value) return number_answer{answer::invalid, 0};
  return number_answer{answer::value, static_cast<std::uint16_t>(*value)};
}

drive_answer drive_of(std::span<const std::uint8_t> text) {
  if (text.empty()) return drive_answer{answer::keep, 0};
  // A drive letter with a colon, such as "C:", is refused here too.
  if (text.size() > 1) return drive_answer{answer::invalid, 0};
  const std::uint8_t c = text[0];
  if (c == '*') return drive_answer{answer::value, drive_star};
  if (c >= 'A' && c <= 'P') return drive_answer{answer::value, static_cast<std::uint8_t>(c - 'A')};
  if (c >= 'a' && c <= 'p') return drive_answer{answer::value, static_cast<std::uint8_t>(c - 'a')};
  return drive_answer{answer::invalid, 0};
}

number_answer report_invalid_number() {
  dos_print_message(invalid_number);
  return number_answer{answer::invalid, 0};
}

code_answer parse_char_code(std::span<const std::uint8_t> text) {
  if (text.empty()) return code_answer{answer::invalid, 0};
  std::optional<unsigned> value;
  // The suffix alone chooses the base, so "1F" is read as decimal and refused, while "1Fh" is 1 *
  // 16 + 15 = 31.
  if (is_letter_h(text.back())) {
    const auto digits = text.first(text.size() - 1);
    // A lone "H" leaves value unset and is refused; without this test digits_value would turn the
    // empty digits into code 0.
    if (!digits.empty()) value = digits_value(digits, 16, largest_code);
  } else {
    value = digits_value(text, 10, largest_code);
  }
  if (!value) return code_answer{answer::invalid, 0};
  return code_answer{answer::value, static_cast<std::uint8_t>(*value)};
}

std::optional<std::uint8_t> decimal_digit_value(std::uint8_t c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  return std::nullopt;
}

std::optional<std::uint8_t> hex_digit_value(std::uint8_t c) {
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  // Whatever is not a letter A to F is left to the decimal test, which also does the refusing.
  return decimal_digit_value(c);
}

std::uint8_t fold_letter(std::uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c; }

}  // namespace cfgtalvo
