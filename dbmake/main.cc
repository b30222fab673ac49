#include "dbmake/dbmake_run.h"
#include "dbmake/usage.h"
#include "dos/command_line.h"
#include "dos/process.h"

int main(int argc, char** argv) {
  dos_start_up("dbmake");
  if (answer_command_line(argc, argv, dbmake::dbmake_usage)) dos_exit(0);
  dos_exit(dbmake::run_dbmake());
}
