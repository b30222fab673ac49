/*
 * Finds each setting's bytes in the configuration block and warns about values that the setting's
 * editor would not have stored. unwritable_value checks one setting and returns the first fault it
 * meets; config_warnings runs it over all_settings and adds a check of the pathname maximum. The
 * block is a span of exactly 512 bytes, so fixed offsets need no size test, but lengths stored in
 * the block are bounded before they are used to reach other bytes. Nothing here changes the block.
 */
#include "formats/config_settings.h"

#include <algorithm>
#include <string>

#include "formats/little_endian.h"

namespace {

using block_span = std::span<const std::uint8_t, config_block_size>;

constexpr std::uint8_t carriage_return_byte = 13;
constexpr std::uint8_t line_feed_byte = 10;
constexpr std::uint8_t dot = '.';

std::string number(unsigned n) { return std::to_string(n); }

// `at` counts from the start of the block, the reported place from the start of the executable:
// the pathname length at 363 is reported as byte 26892 + 363 = 27255.
layout_problem warning(setting s, std::size_t at, std::string text) {
  return layout_problem{name_of(s), problem_place::byte, config_block_offset + static_cast<std::int64_t>(at),
                        std::move(text)};
}

// Zero belongs here because it ends the pathname, as a carriage return ends the auto-execute
// command; inside the text either would cut it short.
bool is_line_byte(std::uint8_t c) { return c == carriage_return_byte || c == line_feed_byte || c == 0; }
bool is_lower_case(std::uint8_t c) { return c >= 'a' && c <= 'z'; }

// Codes 16 to 253 and 255 give a warning. Both drive settings share this test, and `label` only
// words the message.
std::optional<layout_problem> drive_warning(block_span block, setting s, std::size_t field, std::string_view label) {
  const std::uint8_t code = block[field];
  if (code <= last_drive || code == drive_star) return std::nullopt;
  return warning(s, field, std::string(label) + " code " + number(code) + ": no drive (0 to 15 for A to P, 254 for *)");
}

// The first byte of `text` (at `from` in the block) that `bad` picks.
std::optional<std::size_t> first_of(block_span block, std::size_t from, std::size_t length, bool (*bad)(std::uint8_t)) {
  // The result is an offset in the block, not in the text, so it can go straight to warning. The
  // caller must have bounded `length` so that the range stays in the block; a length of 0 finds
  // nothing.
  for (std::size_t i = from; i < from + length; ++i)
    if (bad(block[i])) return i;
  return std::nullopt;
}

// The order matters: the length is bounded first, and the later reads rely on that. Only the first
// fault is returned.
std::optional<layout_problem> path_warning(block_span block) {
  const setting s = setting::routine_file_path;
  const unsigned length = block[routine_file_path_length_offset];
  // 147 is the longest text that fits: it runs from 364 to 510, and its zero byte takes 511, the
  // last byte of the block.
  if (length > routine_file_path_text_limit)
    return warning(s, routine_file_path_length_offset,
                   "routine-file pathname length " + number(length) + ": its text would end past the block (at most " +
                       number(routine_file_path_text_limit) + " characters)");
  const std::size_t capacity = routine_file_path_capacity(block);
  // A length can fit the block and still be too long for the record: with a maximum of 41, a
  // length of 41 is warned about, since 40 characters are allowed.
  if (length > capacity)
    return warning(s, routine_file_path_length_offset,
                   "routine-file pathname length " + number(length) + ": longer than the " + number(capacity) +
                       " characters its maximum of " + number(block[routine_file_path_max_offset]) + " allows");
  if (const auto at = first_of(block, routine_file_path_text_offset, length, is_line_byte))
    return warning(s, *at, "routine-file pathname holds a carriage return, line feed or zero byte");
  // A separate pass, so a line byte late in the text is reported ahead of an earlier lower-case
  // letter.
  if (const auto at = first_of(block, routine_file_path_text_offset, length, is_lower_case))
    return warning(s, *at, "routine-file pathname holds a lower-case letter, which its editor folds");
  if (block[routine_file_path_text_offset + length] != 0)
    return warning(s, routine_file_path_text_offset + length, "routine-file pathname has no zero byte after it");
  return std::nullopt;
}

std::optional<layout_problem> auto_execute_warning(block_span block) {
  const setting s = setting::auto_execute;
  const std::uint8_t defined = block[auto_execute_defined_offset];
  // With no command defined, the length and text bytes carry no meaning, so whatever they hold is
  // accepted.
  if (defined == 0) return std::nullopt;
  const unsigned length = block[auto_execute_length_offset];
  // Must come before the text tests, which use this length to index the block.
  if (length > most_auto_execute_characters)
    return warning(s, auto_execute_length_offset,
                   "auto-execute command length " + number(length) + ": longer than the " +
                       number(most_auto_execute_characters) + " characters it takes");
  // Its editor stores 1 after a typed command and 0 after deleting an empty
  // one; 255 is left by an empty one kept.
  if (length == 0)
    return warning(s, auto_execute_defined_offset,
                   "auto-execute command defined but empty (byte 103 is " + number(defined) +
                       (defined == auto_execute_record_max ? ": typed empty and not deleted)" : ")"));
  if (const auto at = first_of(block, auto_execute_text_offset, length, is_line_byte))
    return warning(s, *at, "auto-execute command holds a carriage return, line feed or zero byte");
  // The carriage return is not counted in the length: a command of 3 characters has it at 105 + 3
  // = 108.
  if (block[auto_execute_text_offset + length] != carriage_return_byte)
    return warning(s, auto_execute_text_offset + length, "auto-execute command has no carriage return after it");
  return std::nullopt;
}

// Blanks pass, because they pad a short name or extension. A dot is picked because name and
// extension sit in fixed columns with none between them.
bool never_packed(std::uint8_t c) { return c == dot || is_lower_case(c) || is_line_byte(c); }

}  // namespace

// The reverse of name_of; an unknown name gives no setting, which the caller must handle.
std::optional<setting> setting_named(std::string_view name) {
  for (const setting s : all_settings)
    if (name_of(s) == name) return s;
  return std::nullopt;
}

std::size_t routine_file_path_capacity(block_span block) {
  // Clamping before the subtraction keeps the result from 0 to 147. A maximum of 0 counts as 1 and
  // gives 0 instead of wrapping to a huge number, 41 gives 40, and 255 counts as 148 and gives
  // 147.
  return std::clamp<std::uint8_t>(block[routine_file_path_max_offset], 1, routine_file_path_max_limit) - 1u;
}

// Stored lengths are capped, so the range stays inside the block even for a value that
// unwritable_value warns about.
field_bytes setting_bytes(block_span block, setting s) {
  switch (s) {
    case setting::partition_size:
      return {partition_size_offset, 2};
    case setting::io_drive:
      return {io_drive_offset, 1};
    // The 2 covers the length byte before the text and the zero byte after it: length 10 gives 12
    // bytes, 363 to 374. The maximum at 362 is left out.
    case setting::routine_file_path:
      return {routine_file_path_length_offset,
              2 + std::min<std::size_t>(block[routine_file_path_length_offset], routine_file_path_text_limit)};
    case setting::error_message_drive:
      return {error_message_drive_offset, 1};
    case setting::error_message_file:
      return {error_message_file_offset, error_message_file_size};
    // Covers only the codes in use: length 2 gives bytes 6 to 8.
    case setting::clear_screen:
      return {clear_screen_length_offset,
              1 + std::min<std::size_t>(block[clear_screen_length_offset], clear_screen_codes_size)};
    // The 3 covers the defined byte, the length byte and the closing carriage return, so an empty
    // command still spans 103 to 105.
    case setting::auto_execute:
      return {auto_execute_defined_offset,
              3 + std::min<std::size_t>(block[auto_execute_length_offset], most_auto_execute_characters)};
    case setting::control_c_breaking:
      return {control_c_breaking_offset, 1};
    case setting::control_g_talk_through:
      return {control_g_talk_through_offset, 1};
    case setting::significant_digits:
      return {significant_digits_offset, 1};
  }
  return {};
}

std::optional<layout_problem> unwritable_value(block_span block, setting s) {
  switch (s) {
    case setting::partition_size:
      // Zero is the only 16-bit value outside 1 to 65535, so no upper limit is tested.
      if (get_u16(block, partition_size_offset) != 0) return std::nullopt;
      return warning(s, partition_size_offset, "partition size 0: its editor writes 1 to 65535");
    case setting::io_drive:
      return drive_warning(block, s, io_drive_offset, "I/O drive");
    case setting::routine_file_path:
      return path_warning(block);
    case setting::error_message_drive:
      return drive_warning(block, s, error_message_drive_offset, "error message drive");
    case setting::error_message_file:
      if (const auto at = first_of(block, error_message_file_offset, error_message_file_size, never_packed))
        return warning(s, *at,
                       "error message file holds a dot, a lower-case letter, a carriage return, line feed or zero "
                       "byte, which its editor never stores");
      return std::nullopt;
    case setting::clear_screen:
      if (block[clear_screen_length_offset] <= clear_screen_codes_size) return std::nullopt;
      return warning(s, clear_screen_length_offset,
                     "clear screen length " + number(block[clear_screen_length_offset]) + ": more than the " +
                         number(clear_screen_codes_size) + " codes it holds");
    case setting::auto_execute:
      return auto_execute_warning(block);
    case setting::control_c_breaking:
    case setting::control_g_talk_through:
      return std::nullopt;  // every byte is a state: 0 off, any other on
    case setting::significant_digits: {
      const std::uint8_t digits = block[significant_digits_offset];
      if (digits >= 1 && digits <= most_significant_digits) return std::nullopt;
      return warning(
          s, significant_digits_offset,
          "significant digits " + number(digits) + ": its editor writes 1 to " + number(most_significant_digits));
    }
  }
  return std::nullopt;
}

std::vector<layout_problem> config_warnings(block_span block) {
  std::vector<layout_problem> warnings;
  for (const setting s : all_settings)
    if (auto w = unwritable_value(block, s)) warnings.push_back(std::move(*w));
  // The maximum has no case in unwritable_value, so it is checked here and comes last. 148 passes;
  // 200 is warned about, although routine_file_path_capacity treats it as 148.
  const std::uint8_t maximum = block[routine_file_path_max_offset];
  if (maximum > routine_file_path_max_limit)
    warnings.push_back(layout_problem{routine_file_path_max_name, problem_place::byte,
                                      config_block_offset + static_cast<std::int64_t>(routine_file_path_max_offset),
                                      "routine-file pathname maximum " + number(maximum) + ": above " +
                                          number(routine_file_path_max_limit) +
                                          ", so a pathname typed with it could end past the block"});
  return warnings;
}
