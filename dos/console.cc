// The MS-DOS console services, over the console device.
#include "dos/console.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dos/internal/console_device.h"
#include "dos/internal/line_editor.h"

namespace {

// The console's last line as written so far: the question a line input
// waits under, to be shown again after a stop.
std::string open_line;
constexpr std::size_t open_line_kept = 512;

void show(std::string_view bytes) {
  console_device_write(bytes);
  const auto line_feed = bytes.rfind('\n');
  if (line_feed != std::string_view::npos) {
    open_line.assign(bytes.substr(line_feed + 1));
  } else {
    open_line.append(bytes);
  }
  if (open_line.size() > open_line_kept) open_line.erase(0, open_line.size() - open_line_kept);
}

bool transcript_shown = true;

// The dialogue's transcript, which a run by options leaves unwritten.
void show_transcript(std::string_view bytes) {
  if (transcript_shown) show(bytes);
}

// What a message prints: its bytes up to its '$' sentinel, or all of them.
std::string_view before_sentinel(std::string_view message) { return message.substr(0, message.find('$')); }

// One line through the console's editing, into `record`; `line_end` is
// the echo of Enter.
line_outcome edit_line(std::span<std::uint8_t> record, std::string_view line_end) {
  line_editor editor;
  line_editor_start(editor, record, console_device_is_terminal());
  console_device_begin_line();
  const std::string question = open_line;
  std::string echo;
  edit_step step = edit_step::more;
  while (step == edit_step::more) {
    const int byte = console_device_read_byte();
    if (byte == console_resumed) {
      const auto typed = editor.record.subspan(line_record_text, editor.count);
      show_transcript("\r" + question + std::string(typed.begin(), typed.end()));
      continue;
    }
    if (byte < 0) {
      step = editor.any_input ? edit_step::done : edit_step::end_of_input;
      break;
    }
    step = line_editor_feed(editor, static_cast<std::uint8_t>(byte), echo);
    show_transcript(echo);
    echo.clear();
  }
  console_device_end_line();
  if (step == edit_step::end_of_input) return line_outcome::end_of_input;
  line_editor_finish(editor, echo);
  if (step == edit_step::too_long) return line_outcome::too_long;  // the line did not end here
  show_transcript(line_end);
  return line_outcome::line;
}

// A typed plain line gets the editing the other questions get, and ends
// with CR LF as the terminal's own echo of Enter did.
plain_line read_typed_plain_line(std::span<char> line) {
  constexpr std::size_t most_in_a_record = 254;
  const std::size_t capacity = std::min(line.empty() ? 0 : line.size() - 1, most_in_a_record);
  std::vector<std::uint8_t> record(line_record_text + capacity + 1);
  record[line_record_max] = static_cast<std::uint8_t>(capacity + 1);
  plain_line result;
  result.outcome = edit_line(record, "\r\n");
  const std::size_t count = result.outcome == line_outcome::line ? record[line_record_count] : 0;
  std::copy_n(record.begin() + line_record_text, count, line.begin());
  if (!line.empty()) line[count] = '\0';
  result.length = count;
  return result;
}

}  // namespace

void dos_print_message(std::string_view message) { show_transcript(before_sentinel(message)); }

void dos_print_char(std::uint8_t c) {
  const char byte = static_cast<char>(c);
  show_transcript(std::string_view(&byte, 1));
}

line_outcome dos_read_buffered_line(std::span<std::uint8_t> record) {
  constexpr char enter_echo = static_cast<char>(carriage_return);
  return edit_line(record, std::string_view(&enter_echo, 1));
}

void dos_print_message_number(std::string_view message, std::int32_t value) {
  std::string text(before_sentinel(message));
  for (const std::string_view placeholder : {"%ld", "%d"}) {
    if (const auto at = text.find(placeholder); at != std::string::npos) {
      text.replace(at, placeholder.size(), std::to_string(value));
      break;
    }
  }
  show_transcript(text);
}

plain_line dos_read_plain_line(std::span<char> line) {
  if (console_device_is_terminal()) return read_typed_plain_line(line);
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
  if (result.outcome == line_outcome::too_long) return result;
  result.outcome = any_input ? line_outcome::line : line_outcome::end_of_input;
  return result;
}

void dos_write_bytes(std::string_view bytes) { show(bytes); }

void dos_show_transcript(bool shown) { transcript_shown = shown; }
