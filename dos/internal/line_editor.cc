#include "dos/internal/line_editor.h"

#include <algorithm>

#include "dos/console.h"

namespace {

constexpr std::uint8_t line_feed = 10;
constexpr std::uint8_t bell = 7;
constexpr std::uint8_t backspace = 8;
constexpr std::uint8_t del = 127;
constexpr std::uint8_t escape = 27;
constexpr std::uint8_t end_of_transmission = 4;
constexpr std::uint8_t erase_answer_key = 21;  // Ctrl-U
constexpr std::uint8_t first_printable = 32;
constexpr std::uint8_t last_printable = 126;
constexpr std::uint8_t first_final_byte = 0x40;  // of an escape sequence
constexpr std::uint8_t control_sequence_introducer = '[';
constexpr std::uint8_t single_shift_three = 'O';
constexpr std::string_view rub_out = "\b \b";

void erase_answer(line_editor& editor, std::string& echo) {
  for (; editor.count > 0; --editor.count) echo += rub_out;
}

// Takes `byte` when it belongs to an escape sequence; gives whether it did.
// Terminals send a key's sequence at once, so ESC followed by anything else
// was the Escape key itself.
bool take_sequence_byte(line_editor& editor, std::uint8_t byte, std::string& echo) {
  switch (editor.escape) {
    case escape_state::none:
      return false;
    case escape_state::after_escape:
      if (byte == control_sequence_introducer || byte == single_shift_three) {
        editor.escape = escape_state::in_sequence;
        return true;
      }
      editor.escape = escape_state::none;
      erase_answer(editor, echo);
      return false;
    case escape_state::in_sequence:
      if (byte >= first_printable && byte <= last_printable) {
        if (byte >= first_final_byte) editor.escape = escape_state::none;
        return true;
      }
      editor.escape = escape_state::none;  // broken off: the byte is a key of its own
      return false;
  }
  return false;
}

}  // namespace

std::size_t dos_line_capacity(std::span<const std::uint8_t> record) {
  // Room for the text and its carriage return, whatever the maximum byte says.
  if (record.size() <= line_record_text) return 0;
  const std::size_t maximum = record[line_record_max];
  const std::size_t room = record.size() - line_record_text - 1;
  return maximum == 0 ? 0 : std::min(maximum - 1, room);
}

void line_editor_start(line_editor& editor, std::span<std::uint8_t> record, bool terminal) {
  editor.record = record;
  editor.terminal = terminal;
  editor.count = 0;
  editor.escape = escape_state::none;
  editor.any_input = false;
  editor.capacity = dos_line_capacity(record);
}

edit_step line_editor_feed(line_editor& editor, std::uint8_t byte, std::string& echo) {
  editor.any_input = true;
  if (editor.terminal) {
    if (take_sequence_byte(editor, byte, echo)) return edit_step::more;
    // The terminal may hand Enter over as LF (ICRNL) or as CR.
    if (byte == carriage_return || byte == line_feed) return edit_step::done;
    if (byte == end_of_transmission && editor.count == 0) return edit_step::end_of_input;
    if (byte == backspace || byte == del) {
      if (editor.count > 0) {
        --editor.count;
        echo += rub_out;
      }
      return edit_step::more;
    }
    if (byte == escape) {
      editor.escape = escape_state::after_escape;
      return edit_step::more;
    }
    if (byte == erase_answer_key) {
      erase_answer(editor, echo);
      return edit_step::more;
    }
    if (byte < first_printable) {
      echo += static_cast<char>(bell);
      return edit_step::more;
    }
  } else if (byte == line_feed) {
    return edit_step::done;
  } else if (byte == carriage_return) {
    // CR LF line ends from a file or pipe.
    return edit_step::more;
  }
  if (editor.count >= editor.capacity) {
    // A typist hears the bell and corrects; a script's answer would be cut.
    if (!editor.terminal) return edit_step::too_long;
    echo += static_cast<char>(bell);
    return edit_step::more;
  }
  editor.record[line_record_text + editor.count] = byte;
  ++editor.count;
  echo += static_cast<char>(byte);
  return edit_step::more;
}

void line_editor_finish(line_editor& editor, std::string& echo) {
  if (editor.record.size() > line_record_text) {
    editor.record[line_record_count] = static_cast<std::uint8_t>(editor.count);
    if (editor.record[line_record_max] != 0) editor.record[line_record_text + editor.count] = carriage_return;
  }
  echo += static_cast<char>(carriage_return);
}
