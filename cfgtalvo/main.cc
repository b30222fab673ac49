#include "cfgtalvo/dialogue.h"
#include "dos/process.h"

int main() { dos_exit(run_cfgtalvo()); }
