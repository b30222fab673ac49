#include "dbmake/dbmake_run.h"
#include "dos/process.h"

int main() {
  dos_start_up("dbmake");
  dos_exit(run_dbmake());
}
