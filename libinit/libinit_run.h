// LIBINIT's dialogue: asks whether a new routine library file is wanted and
// under which path, creates it only where no file of that name exists, and
// writes its three blocks.
#pragma once

#include <cstdint>

#include "dos/console.h"

// Reads one answer into the line buffer with `maximum` characters allowed,
// the closing carriage return included; folds a to z to upper case and puts
// a zero byte where the carriage return was.
line_outcome read_upper_line(std::uint8_t maximum);

// Sets the new file's position to the current block number * 1024; on a
// failure prints its message and ends the run.
void seek_block();

// Writes the block buffer whole at its own block's place, after its own
// seek; returns only when all 1024 bytes were written, and otherwise prints
// its message and ends the run.
void write_block();

// The one way out: the closing message and exit code 0.
[[noreturn]] void terminate_run();

// The whole run; every ending goes through terminate_run.
[[noreturn]] void run_libinit();
