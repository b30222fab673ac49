#include "dos/fake/fake_dos.h"
#include "dos/process.h"

void dos_exit(int code) { throw fake_dos::exit_called{code}; }
