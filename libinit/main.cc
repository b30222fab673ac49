#include "libinit/libinit_run.h"

int main() { run_libinit(); }
