#include <cstdlib>

#include "dos/process.h"

// Console output is written unbuffered, so nothing is left to flush here;
// exit runs the console restorer registered at start-up.
void dos_exit(int code) { std::exit(code); }
