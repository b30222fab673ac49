#include <cstdlib>

#include "dos/posix/large_file_posix.h"
#include "dos/posix/start_up_posix.h"
#include "dos/process.h"

namespace {

int lost_output_status = 1;

}  // namespace

void dos_set_lost_output_status(int status) { lost_output_status = status; }

// Console output is written unbuffered, so nothing is left to flush here.
void dos_exit(int code) { std::exit(close_standard_output() ? code : lost_output_status); }
