// What the POSIX layer's parts share about the process.
#pragma once

#include <string>

#include "dos/internal/program_name.h"

// Puts the terminal's settings back at exit and on a break or a kill, and
// ends an open last line on a terminal at exit (console_posix.cc).
void install_terminal_restorers();

// When standard output is a terminal and its last line was left open, ends
// it, so that what comes next (the shell's prompt, a reason on standard
// error) starts on a line of its own (console_posix.cc).
void end_open_line();

// Ends an open last line on a terminal and closes standard output; gives
// whether every byte written to it got there, and tells why not on standard
// error (console_posix.cc).
bool close_standard_output();

// A break or a kill the process cannot hold back must not leave a hidden
// unnamed file behind (file_posix.cc); safe inside a signal handler.
void remove_unnamed_file_at_a_signal();
