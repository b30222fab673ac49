// The console's editing of one buffered line input, fed one byte at a time.
//
// Kept apart from any device so that a terminal, a pipe and the test fake
// edit a line by the same rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

struct line_editor {
  std::span<std::uint8_t> record;
  bool terminal = false;
  std::size_t capacity = 0;  // characters that may be stored
  std::size_t count = 0;
  bool any_input = false;  // a byte of this line has arrived
};

enum class edit_step : std::uint8_t {
  more,          // the line goes on
  done,          // the line has ended
  end_of_input,  // the operator ended input (Ctrl-D on an empty terminal line)
  too_long,      // not on a terminal: a character arrived beyond the capacity
};

// Prepares `editor` for a line into `record` (byte 0 holds the maximum).
void line_editor_start(line_editor& editor, std::span<std::uint8_t> record, bool terminal);

// Takes one typed byte; appends what the console shows for it to `echo`.
edit_step line_editor_feed(line_editor& editor, std::uint8_t byte, std::string& echo);

// Closes the line: stores the count and the carriage return and appends the
// closing carriage return to `echo`.
void line_editor_finish(line_editor& editor, std::string& echo);
