// The console's editing of one buffered line input, fed one byte at a time.
//
// Kept apart from any device so that a terminal, a pipe and the test fake
// edit a line by the same rules.
//
// From a pipe or a file every byte but CR and LF is a character of the
// answer. On a terminal:
//   Enter (CR or LF)      ends the answer
//   Backspace, Delete     erase the last character (Ctrl-H, 127)
//   Ctrl-U                erases the whole answer
//   Escape, alone         erases the whole answer, once the next key shows
//                         that it began no escape sequence
//   Ctrl-D                ends the input on an empty answer
//   escape sequences      ESC [ ... or ESC O ..., up to a final byte from
//                         0x40 to 0x7E (arrows, Home, End, Delete, function
//                         keys): read whole, never stored, no effect
//   other control keys    (below 32, Ctrl-D on a non-empty answer among
//                         them) are not stored; the bell rings
// and characters beyond the maximum ring the bell instead of being stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

enum class escape_state : std::uint8_t {
  none,
  after_escape,  // an Escape came: a sequence or the erase key, by the next byte
  in_sequence,   // inside ESC [ or ESC O, until its final byte
};

struct line_editor {
  std::span<std::uint8_t> record;
  bool terminal = false;
  escape_state escape = escape_state::none;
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
