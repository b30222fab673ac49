// What the Windows layer's parts share about the process.
#pragma once

#include <string>

// The name dos_start_up was given, for the lines on standard error.
const std::string& program_name();

// Puts the console's input mode back after a line input was cut short
// (console_win32.cc). Safe from a console control handler's thread.
void restore_console_mode();

// Puts the console's input mode back at exit and on a break or a close of
// the console window (console_win32.cc).
void install_console_restorers();
