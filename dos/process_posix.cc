#include <cstdlib>

#include "dos/large_file_posix.h"
#include "dos/process.h"

// Console output is written unbuffered, so nothing is left to flush here;
// the open last line of a terminal is ended by an exit handler.
void dos_exit(int code) { std::exit(code); }
