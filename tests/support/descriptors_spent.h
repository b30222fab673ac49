// Runs a built program with no file descriptor left to open.
#pragma once

#include <string>

#include "tests/support/run_program.h"

// Like run_program, but the open-files limit drops to the three standard
// streams only once the program is past the dynamic loader (which needs a
// descriptor of its own): it is held at its first console write, against a
// full pipe, while the limit is lowered.
program_run run_with_descriptors_spent(const std::string& name, const std::string& directory,
                                       const std::string& answers);
