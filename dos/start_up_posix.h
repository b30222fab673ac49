// What the POSIX layer's parts share about the process.
#pragma once

#include <string>

#include "dos/program_name.h"

// Puts the terminal's settings back at exit and on a break or a kill, and
// ends an open last line on a terminal at exit (console_posix.cc).
void install_terminal_restorers();

// A break or a kill the process cannot hold back must not leave a hidden
// unnamed file behind (file_posix.cc); safe inside a signal handler.
void remove_unnamed_file_at_a_signal();
