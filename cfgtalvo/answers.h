// The questions of the configuration dialogue: reading one answer and
// judging it. The current values shown beside a question are printed by
// value_printing.h.
//
// Every answer goes through one line input; when the console's input ends
// (closed or exhausted) the run ends there, as the break key would: a line
// break is printed, the reason told, and every asking function says so
// (input::ended, answer::ended, yes_no::ended, no length), so that the run
// writes nothing and ends with status 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "dos/console.h"
#include "formats/config_block_layout.h"

namespace cfgtalvo {

// The answer buffer: a line-input record with maximum 40, so at most 39
// characters and the carriage return.
inline constexpr std::uint8_t answer_max = 40;
inline constexpr std::size_t answer_buffer_size = line_record_text + answer_max;

enum class input : std::uint8_t { line, ended };
enum class answer : std::uint8_t { value, keep, invalid, ended };
enum class yes_no : std::uint8_t { yes, no, invalid, ended };

struct drive_answer {
  answer outcome = answer::invalid;  // value, keep, invalid or ended
  std::uint8_t drive = 0;
};

struct number_answer {
  answer outcome = answer::invalid;  // value or invalid
  std::uint16_t number = 0;
};

struct code_answer {
  answer outcome = answer::invalid;  // value or invalid
  std::uint8_t code = 0;
};

// The answer buffer as the program starts: maximum 40, nothing typed.
void reset_answer_buffer();

// The one line input of the program, into `record` (maximum byte first).
[[nodiscard]] input read_line(std::span<std::uint8_t> record);
// The input ended at a question of this run.
bool input_has_ended();
// A line into the answer buffer, with no line break after it.
[[nodiscard]] input read_answer_line();
// The text of the last answer, as many bytes as its count.
std::span<const std::uint8_t> answer_text();

// Prompts (messages end at '$'), reads one answer, prints a line break;
// gives the answer's length, 0 for an empty one, nothing once the input has
// ended.
std::optional<std::uint8_t> read_answer(std::string_view prompt);
// Empty: no; otherwise the first character alone decides.
yes_no ask_yes_no(std::string_view prompt);
// Prints the prompt, the current drive and "): ", then reads the answer.
drive_answer ask_drive(std::string_view prompt, std::uint8_t current);

// Judges the answer in the answer buffer: at most `limit` characters, all
// digits, value at most 65535; empty gives 0. Tells each refusal once.
number_answer parse_decimal(std::uint8_t limit);
// The same judgement of any text, telling nothing.
number_answer decimal_value(std::span<const std::uint8_t> text, std::uint8_t limit);
// A drive answer's text: one letter A to P (either case) or '*'; empty keeps.
drive_answer drive_of(std::span<const std::uint8_t> text);
number_answer report_invalid_number();
// A non-empty answer: decimal, or hexadecimal with a trailing H; 0..255.
code_answer parse_char_code(std::span<const std::uint8_t> text);
std::optional<std::uint8_t> decimal_digit_value(std::uint8_t c);
std::optional<std::uint8_t> hex_digit_value(std::uint8_t c);

// a..z to A..Z; every other byte as it is.
std::uint8_t fold_letter(std::uint8_t c);

}  // namespace cfgtalvo
