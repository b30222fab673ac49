// Holds breaks back as a run that changes its file does, for the console
// test: tells that it waits, waits up to 20 s for a break, tells whether
// one was noted, and puts breaks back, which ends the process by it.
#include <windows.h>

#include "dos/console.h"
#include "dos/process.h"

int main() {
  dos_start_up("break_probe");
  dos_defer_breaks();
  dos_print_message("holding breaks\r\n$");
  for (int waited = 0; waited < 2000 && !dos_break_noted(); ++waited) Sleep(10);
  dos_print_message(dos_break_noted() ? "break noted\r\n$" : "no break\r\n$");
  dos_resume_breaks();
  dos_exit(0);
}
