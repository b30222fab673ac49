// The console device under the console services: raw bytes in and out.
//
// console.cc holds everything MS-DOS defines about the console (the '$'
// sentinel, line editing, CR LF output) and reaches the outside only through
// these calls; console_posix.cc and the fake provide them.
#pragma once

#include <string_view>

// Writes the bytes at once, all of them, in order.
void console_device_write(std::string_view bytes);

inline constexpr int console_end_of_input = -1;
// The process was stopped (Ctrl-Z) while a line was read on a terminal and
// has been continued: the screen may no longer show the line, so the caller
// shows the question and the answer so far again.
inline constexpr int console_resumed = -2;

// The next input byte, console_end_of_input or console_resumed.
int console_device_read_byte();

// Whether input comes from a terminal, which gets the console's own editing.
bool console_device_is_terminal();

// Brackets a buffered line input: on a terminal the line is read byte by
// byte without the terminal's own echo or editing, and its settings are put
// back at the end (and on every way out of the process).
void console_device_begin_line();
void console_device_end_line();
