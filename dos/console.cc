// The MS-DOS console services, over the console device.
#include "dos/console.h"

#include <string>

#include "dos/console_device.h"
#include "dos/line_editor.h"

namespace {

bool transcript_shown = true;

void write_transcript(std::string_view bytes) {
  if (transcript_shown) console_device_write(bytes);
}

std::string with_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

void dos_print_message(std::string_view message) { write_transcript(message.substr(0, message.find('$'))); }

void dos_print_char(std::uint8_t c) {
  const char byte = static_cast<char>(c);
  write_transcript(std::string_view(&byte, 1));
}

line_outcome dos_read_buffered_line(std::span<std::uint8_t> record) {
  line_editor editor;
  line_editor_start(editor, record, console_device_is_terminal());
  console_device_begin_line();
  std::string echo;
  edit_step step = edit_step::more;
  while (step == edit_step::more) {
    const int byte = console_device_read_byte();
    if (byte < 0) {
      step = editor.any_input ? edit_step::done : edit_step::end_of_input;
      break;
    }
    step = line_editor_feed(editor, static_cast<std::uint8_t>(byte), echo);
    write_transcript(echo);
    echo.clear();
  }
  console_device_end_line();
  if (step == edit_step::end_of_input) return line_outcome::end_of_input;
  line_editor_finish(editor, echo);
  if (step == edit_step::too_long) return line_outcome::too_long;  // the line did not end here
  write_transcript(echo);
  return line_outcome::line;
}

void dos_write_text(std::string_view text) { write_transcript(with_crlf(text)); }

void dos_write_text_number(std::string_view format, std::int32_t value) {
  std::string text(format);
  for (const std::string_view placeholder : {"%ld", "%d"}) {
    if (const auto at = text.find(placeholder); at != std::string::npos) {
      text.replace(at, placeholder.size(), std::to_string(value));
      break;
    }
  }
  dos_write_text(text);
}

plain_line dos_read_plain_line(std::span<char> line) {
  plain_line result;
  const std::size_t capacity = line.empty() ? 0 : line.size() - 1;
  std::size_t stored = 0;
  bool any_input = false;
  for (;;) {
    const int byte = console_device_read_byte();
    if (byte < 0) break;
    any_input = true;
    if (byte == '\n') break;
    if (byte == '\r') continue;
    ++result.length;
    if (stored == capacity) {
      result.outcome = line_outcome::too_long;
      break;
    }
    line[stored++] = static_cast<char>(byte);
  }
  if (!line.empty()) line[stored] = '\0';
  if (result.outcome == line_outcome::too_long) {
    // The terminal has the whole typed line already; what is left of it
    // must not reach the shell as a command once the program has ended.
    if (console_device_is_terminal()) {
      int byte = 0;
      while (byte >= 0 && byte != '\n') byte = console_device_read_byte();
    }
    return result;
  }
  result.outcome = any_input ? line_outcome::line : line_outcome::end_of_input;
  return result;
}

void dos_write_bytes(std::string_view bytes) { console_device_write(bytes); }

void dos_show_transcript(bool shown) { transcript_shown = shown; }
