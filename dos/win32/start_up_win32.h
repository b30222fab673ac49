// What the Windows layer's parts share about the process.
#pragma once

#include <string>

#include "dos/internal/program_name.h"

// The exit code of a process that a Ctrl-C or Ctrl-Break ended.
inline constexpr unsigned int break_exit_code = 0xC000013A;  // STATUS_CONTROL_C_EXIT

// Puts the console's input mode back after a line input was cut short
// (console_win32.cc). Safe from a console control handler's thread.
void restore_console_mode();

// Puts the console's input mode back at exit and on a break or a close of
// the console window (console_win32.cc).
void install_console_restorers();

// Whether every byte written to standard output got there; tells why not on
// standard error (console_win32.cc).
bool standard_output_reached();
