/*
 * Converts settings between a script's text and the bytes of the configuration block. judge_value
 * turns a text into a setting_change or a reason for refusal without seeing a block; refusal_for
 * then applies the one limit that depends on the block, holds tells whether the value is there
 * already, and apply_change stores it. apply_change checks no lengths, so a change must first have
 * come through judge_value and refusal_for. shown_value goes the other way and gives text that
 * judge_value takes back, which lets a listing be imported again.
 */
#include "cfgtalvo/setting_values.h"

#include <algorithm>
#include <array>

#include "cfgtalvo/answers.h"
#include "cfgtalvo/error_file_name.h"
#include "formats/little_endian.h"

namespace cfgtalvo {
namespace {

using bytes_in = std::span<const std::uint8_t>;

constexpr std::uint8_t partition_limit = 5;  // characters, as the dialogue's question takes
// Leading zeros use up the limit too: 01 is taken as 1, but 001 is too long.
constexpr std::uint8_t digits_limit = 2;
constexpr std::size_t answer_characters = answer_max - 1;
constexpr std::uint8_t comma = ',';
constexpr std::uint8_t dot = '.';
constexpr std::uint8_t blank = ' ';
// Written for a defined command; when reading, any value but zero counts as defined.
constexpr std::uint8_t auto_execute_typed = 1;

constexpr std::string_view line_bytes_problem = "holds a carriage return, line feed or zero byte";

// A judged_value carries either a change or a problem. Callers test the change, so a refusal must
// leave it empty.
judged_value refused(std::string problem) { return judged_value{std::nullopt, std::move(problem)}; }

// Numbers and switches use number, texts and codes use bytes; the one not used stays 0 or empty.
judged_value accepted(setting which, std::uint16_t number, std::vector<std::uint8_t> bytes = {}) {
  return judged_value{setting_change{which, number, std::move(bytes)}, {}};
}

// These bytes would end a stored text early: the pathname is closed by a zero and the command by a
// carriage return.
bool holds_line_byte(bytes_in text) {
  return std::any_of(text.begin(), text.end(), [](std::uint8_t c) { return c == '\r' || c == '\n' || c == 0; });
}

// Folds A to Z and leaves other bytes alone, those above 7FH included, whatever the locale.
std::string lower_case(bytes_in text) {
  std::string folded;
  for (const std::uint8_t c : text) folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return folded;
}

judged_value judge_switch(setting which, bytes_in value) {
  const std::string word = lower_case(value);
  for (const std::string_view on : {"on", "yes", "true", "1"})
    if (word == on) return accepted(which, 1);
  for (const std::string_view off : {"off", "no", "false", "0"})
    if (word == off) return accepted(which, 0);
  return refused("must be on or off (or yes/no, true/false, 1/0)");
}

judged_value judge_clear_screen(bytes_in value) {
  std::vector<std::uint8_t> codes;
  // An empty value is accepted as no codes at all and is stored as length 0.
  if (value.empty()) return accepted(setting::clear_screen, 0, codes);
  const std::string_view problem =
      "must be 1 to 6 codes separated by commas, each 0 to 255 in decimal or in hexadecimal with a trailing H "
      "(27,91 or 1BH,5BH)";
  // Start of the current piece. For 27,91 the comma at 2 gives the piece 27, then from becomes 3
  // and the rest, 91, is the last piece.
  std::size_t from = 0;
  for (;;) {
    const auto comma_at = std::find(value.begin() + static_cast<std::ptrdiff_t>(from), value.end(), comma);
    const auto piece = value.subspan(from, static_cast<std::size_t>(comma_at - value.begin()) - from);
    // The count is tested before a code is added, so a seventh piece is refused instead of
    // overrunning the six places of the field.
    if (piece.size() > answer_characters || codes.size() == clear_screen_codes_size)
      return refused(std::string(problem));
    const code_answer code = parse_char_code(piece);
    if (code.outcome != answer::value) return refused(std::string(problem));
    codes.push_back(code.code);
    // Left after the piece is stored, since the last piece has no comma behind it. A trailing
    // comma leaves an empty last piece for parse_char_code to judge.
    if (comma_at == value.end()) break;
    from = static_cast<std::size_t>(comma_at - value.begin()) + 1;
  }
  return accepted(setting::clear_screen, 0, codes);
}

// The packing drops what does not fit; a script's name is refused instead,
// so that it is never stored as another name.
judged_value judge_error_file(bytes_in value) {
  if (value.empty()) return refused("must be a file name, NAME.EXT (\".\" for the blank name)");
  if (value.size() > answer_characters)
    return refused("longer than the " + std::to_string(answer_characters) + " characters its question takes");
  if (holds_line_byte(value)) return refused(std::string(line_bytes_problem));
  const auto first_dot = std::find(value.begin(), value.end(), dot);
  const auto name_size = static_cast<std::size_t>(first_dot - value.begin());
  // Without a dot the subtraction would wrap below zero (abc: 3 - 3 - 1), so that case is set to
  // 0. For abc.def it gives 7 - 3 - 1 = 3.
  const std::size_t extension_size = first_dot == value.end() ? 0 : value.size() - name_size - 1;
  // The lengths alone would let a.b.c through, with b.c as an extension of three; counting the
  // dots refuses it.
  if (name_size > file_name_part_size || extension_size > file_extension_size ||
      std::count(value.begin(), value.end(), dot) > 1)
    return refused("must be a name of up to 8 characters and an extension of up to 3 (NAME.EXT)");
  // The field has a fixed length with no dot in it: abc.def is packed as ABC, five blanks, then
  // DEF.
  std::vector<std::uint8_t> field(error_message_file_size);
  pack_error_file_name(value, std::span<std::uint8_t, error_message_file_size>(field));
  return accepted(setting::error_message_file, 0, field);
}

// Shared by the pathname and the command. The last argument finishes the message about length, so
// it must read on from "characters".
judged_value judge_text(setting which, bytes_in value, std::size_t most, std::string_view what) {
  if (value.size() > most)
    return refused("longer than the " + std::to_string(most) + " characters " + std::string(what));
  if (holds_line_byte(value)) return refused(std::string(line_bytes_problem));
  std::vector<std::uint8_t> text(value.begin(), value.end());
  // Only the pathname is folded; a command keeps its letters as typed.
  if (which == setting::routine_file_path) std::transform(text.begin(), text.end(), text.begin(), fold_letter);
  return accepted(which, 0, text);
}

// The length byte comes from the file and may be larger than the field. Limiting it keeps the span
// inside the text's room and, in apply_change, the zero written at its end inside the block.
std::span<const std::uint8_t> path_text(std::span<const std::uint8_t, config_block_size> block) {
  return std::span<const std::uint8_t>(block).subspan(
      routine_file_path_text_offset,
      std::min<std::size_t>(block[routine_file_path_length_offset], routine_file_path_text_limit));
}

// Limited in the same way: a stored length of 255 is read as 254 characters. Whether the command
// is defined is not looked at here, so callers check that byte themselves.
std::span<const std::uint8_t> auto_execute_command(std::span<const std::uint8_t, config_block_size> block) {
  return std::span<const std::uint8_t>(block).subspan(
      auto_execute_text_offset, std::min<std::size_t>(block[auto_execute_length_offset], most_auto_execute_characters));
}

// A stored length of 200 is read as six codes, so the bytes behind the field are not taken for
// codes.
std::span<const std::uint8_t> clear_screen_string(std::span<const std::uint8_t, config_block_size> block) {
  return std::span<const std::uint8_t>(block).subspan(
      clear_screen_codes_offset, std::min<std::size_t>(block[clear_screen_length_offset], clear_screen_codes_size));
}

// Lengths are compared as well, so a stored text that merely begins with the wanted one does not
// match.
bool same(std::span<const std::uint8_t> stored, const std::vector<std::uint8_t>& wanted) {
  return std::equal(stored.begin(), stored.end(), wanted.begin(), wanted.end());
}

void append_decimal(std::vector<std::uint8_t>& out, unsigned n) {
  for (const char c : std::to_string(n)) out.push_back(static_cast<std::uint8_t>(c));
}

// Removes the padding at the end and keeps blanks at the start or inside, which can belong to a
// name. A part that is all blanks comes out empty.
std::span<const std::uint8_t> trimmed(std::span<const std::uint8_t> part) {
  std::size_t n = part.size();
  while (n > 0 && part[n - 1] == blank) --n;
  return part.first(n);
}

}  // namespace

judged_value judge_value(setting which, std::span<const std::uint8_t> value) {
  switch (which) {
    case setting::partition_size: {
      const number_answer size = decimal_value(value, partition_limit);
      // Zero is refused here, as it is a number decimal_value can give. The upper end, 65535, is
      // the largest number the two-byte field can hold.
      if (size.outcome != answer::value || size.number == 0 || value.empty())
        return refused("must be 1 to 65535, in at most 5 digits");
      return accepted(which, size.number);
    }
    case setting::io_drive:
    case setting::error_message_drive: {
      // A to P become 0 to 15, in either case, and * becomes 254.
      const drive_answer drive = drive_of(value);
      if (drive.outcome != answer::value) return refused("must be a drive letter A to P, or *");
      return accepted(which, drive.drive);
    }
    case setting::routine_file_path:
      return judge_text(which, value, routine_file_path_text_limit, "the block holds");
    case setting::error_message_file:
      return judge_error_file(value);
    case setting::clear_screen:
      return judge_clear_screen(value);
    case setting::auto_execute:
      return judge_text(which, value, most_auto_execute_characters, "the command takes");
    case setting::control_c_breaking:
    case setting::control_g_talk_through:
      return judge_switch(which, value);
    case setting::significant_digits: {
      const number_answer digits = decimal_value(value, digits_limit);
      if (digits.outcome != answer::value || digits.number == 0 || digits.number > most_significant_digits)
        return refused("must be 1 to 14");
      return accepted(which, digits.number);
    }
  }
  // Reached when a setting has no case above, since each case returns by itself.
  return refused("unknown setting");
}

std::string refusal_for(std::span<const std::uint8_t, config_block_size> block, const setting_change& change) {
  // The other settings have limits that are the same for every block, and judge_value has applied
  // them already.
  if (change.which != setting::routine_file_path) return {};
  // The room is one less than the record's size byte: 42 allows 41 characters. A size byte of 0 is
  // treated as 1 and allows an empty pathname only.
  const std::size_t capacity = routine_file_path_capacity(block);
  if (change.bytes.size() <= capacity) return {};
  return "longer than the " + std::to_string(capacity) + " characters this executable's pathname takes";
}

bool holds(std::span<const std::uint8_t, config_block_size> block, const setting_change& change) {
  // Comes first, so that a stored value no editor could have left counts as different and is
  // written anew, even if it would compare equal below.
  if (unwritable_value(block, change.which)) return false;
  switch (change.which) {
    case setting::partition_size:
      return get_u16(block, partition_size_offset) == change.number;
    case setting::io_drive:
      return block[io_drive_offset] == change.number;
    case setting::routine_file_path:
      return same(path_text(block), change.bytes);
    case setting::error_message_drive:
      return block[error_message_drive_offset] == change.number;
    case setting::error_message_file:
      return same(block.subspan<error_message_file_offset, error_message_file_size>(), change.bytes);
    case setting::clear_screen:
      return same(clear_screen_string(block), change.bytes);
    case setting::auto_execute:
      // A deleted command is known by its defined byte alone; text left over in the record does
      // not matter.
      if (change.bytes.empty()) return block[auto_execute_defined_offset] == 0;
      return block[auto_execute_defined_offset] != 0 && same(auto_execute_command(block), change.bytes);
    case setting::control_c_breaking:
      // Compared as on or off, not as bytes: a stored 51H already means on and is not rewritten as
      // 1.
      return (block[control_c_breaking_offset] != 0) == (change.number != 0);
    case setting::control_g_talk_through:
      return (block[control_g_talk_through_offset] != 0) == (change.number != 0);
    case setting::significant_digits:
      return block[significant_digits_offset] == change.number;
  }
  return false;
}

void apply_change(std::span<std::uint8_t, config_block_size> block, const setting_change& change) {
  // Nothing is lost for the one-byte fields: drive codes go up to 254, digits up to 14, and
  // switches are 0 or 1.
  const auto low_byte = static_cast<std::uint8_t>(change.number);
  switch (change.which) {
    case setting::partition_size:
      put_u16(block, partition_size_offset, change.number);
      return;
    case setting::io_drive:
      block[io_drive_offset] = low_byte;
      return;
    case setting::routine_file_path: {
      // The editor ends the old text with its zero as it shows it, then
      // takes the new text over the record.
      block[routine_file_path_text_offset + path_text(block).size()] = 0;
      // Must follow the line above, where path_text still needs the old length to find the old
      // end. Putting ab over wwwww clears place 5, sets the length to 2, and writes a, b and a
      // zero in places 0 to 2; places 3 and 4 keep their w.
      block[routine_file_path_length_offset] = static_cast<std::uint8_t>(change.bytes.size());
      std::copy(change.bytes.begin(), change.bytes.end(), block.begin() + routine_file_path_text_offset);
      block[routine_file_path_text_offset + change.bytes.size()] = 0;
      return;
    }
    case setting::error_message_drive:
      block[error_message_drive_offset] = low_byte;
      return;
    case setting::error_message_file:
      std::copy(change.bytes.begin(), change.bytes.end(), block.begin() + error_message_file_offset);
      return;
    case setting::clear_screen:
      // The places past the new length keep their old codes, since the length decides how many
      // count.
      block[clear_screen_length_offset] = static_cast<std::uint8_t>(change.bytes.size());
      std::copy(change.bytes.begin(), change.bytes.end(), block.begin() + clear_screen_codes_offset);
      return;
    case setting::auto_execute:
      // An empty command is the editor's deletion: the empty line, then 0.
      block[auto_execute_defined_offset] = change.bytes.empty() ? 0 : auto_execute_typed;
      block[auto_execute_length_offset] = static_cast<std::uint8_t>(change.bytes.size());
      std::copy(change.bytes.begin(), change.bytes.end(), block.begin() + auto_execute_text_offset);
      // The carriage return is not counted in the length. The longest command, 254 characters,
      // puts it in place 254, so the text needs 255 places.
      block[auto_execute_text_offset + change.bytes.size()] = carriage_return;
      return;
    case setting::control_c_breaking:
      block[control_c_breaking_offset] = low_byte;
      return;
    case setting::control_g_talk_through:
      block[control_g_talk_through_offset] = low_byte;
      return;
    case setting::significant_digits:
      block[significant_digits_offset] = low_byte;
      return;
  }
}

std::vector<std::uint8_t> shown_value(std::span<const std::uint8_t, config_block_size> block, setting which) {
  std::vector<std::uint8_t> out;
  const auto text = [&out](std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
  const auto drive = [&out](std::uint8_t code) {
    // 0 gives A and 15 gives P. Codes beyond these have no letter, which is why the caller must
    // have ruled out unwritable values.
    out.push_back(code == drive_star ? '*' : static_cast<std::uint8_t>('A' + code));
  };
  const auto on_off = [&text](bool on) {
    const std::string_view word = on ? "on" : "off";
    text(std::span(reinterpret_cast<const std::uint8_t*>(word.data()), word.size()));
  };
  switch (which) {
    case setting::partition_size:
      append_decimal(out, get_u16(block, partition_size_offset));
      break;
    case setting::io_drive:
      drive(block[io_drive_offset]);
      break;
    case setting::routine_file_path:
      text(path_text(block));
      break;
    case setting::error_message_drive:
      drive(block[error_message_drive_offset]);
      break;
    case setting::error_message_file: {
      const auto field = block.subspan<error_message_file_offset, error_message_file_size>();
      const auto name = trimmed(field.first<file_name_part_size>());
      const auto extension = trimmed(field.subspan<file_name_part_size>());
      text(name);
      // ABC with a blank extension is shown without a dot, and a blank name with TXT as .TXT. When
      // both are blank the dot alone is shown, because judge_error_file refuses an empty value.
      if (!extension.empty() || name.empty()) out.push_back(dot);
      text(extension);
      break;
    }
    case setting::clear_screen:
      for (const std::uint8_t code : clear_screen_string(block)) {
        // Each code adds at least one digit, so out is empty before the first code alone: 0, 27
        // and 255 become 0,27,255.
        if (!out.empty()) out.push_back(comma);
        append_decimal(out, code);
      }
      break;
    case setting::auto_execute:
      // An undefined command is shown as empty, which judge_value takes back as the deletion.
      if (block[auto_execute_defined_offset] != 0) text(auto_execute_command(block));
      break;
    case setting::control_c_breaking:
      on_off(block[control_c_breaking_offset] != 0);
      break;
    case setting::control_g_talk_through:
      on_off(block[control_g_talk_through_offset] != 0);
      break;
    case setting::significant_digits:
      append_decimal(out, block[significant_digits_offset]);
      break;
  }
  return out;
}

}  // namespace cfgtalvo
