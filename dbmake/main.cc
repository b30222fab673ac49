#include "dbmake/dbmake_run.h"
#include "dos/process.h"

int main() { dos_exit(run_dbmake()); }
