// The console device on the standard handles.
//
// Bytes go through WriteFile and ReadFile, never through the C runtime, so a
// pipe or a file sees exactly the bytes a Linux run writes: no CR LF
// translation, no code page conversion. On a console a buffered line input
// is read with the console's own line editing and echo turned off; its mode
// is put back after each line and on every way out, a break included.
#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "dos/internal/console_device.h"
#include "dos/report.h"
#include "dos/win32/host_error_win32.h"
#include "dos/win32/start_up_win32.h"

namespace {

constexpr int end_of_input = -1;
// Ctrl-Z ends input on a Windows console as Ctrl-D does on a Linux terminal;
// it is read as Ctrl-D so the shared line rules need not know the host.
constexpr unsigned char windows_end_of_file = 26;
constexpr unsigned char end_of_transmission = 4;

HANDLE input() { return GetStdHandle(STD_INPUT_HANDLE); }
HANDLE output() { return GetStdHandle(STD_OUTPUT_HANDLE); }

DWORD saved_mode = 0;
bool output_lost = false;
DWORD lost_output_code = ERROR_SUCCESS;  // the first failed write's
std::atomic<bool> mode_changed{false};   // a control handler runs on a thread of its own

// The platform's break action stays, only with the console usable again:
// a break ends the process with STATUS_CONTROL_C_EXIT, as Windows' default
// handler does (Wine's ends it with 0), and a close goes on to the default.
BOOL WINAPI restore_on_event(DWORD event) {
  restore_console_mode();
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) ExitProcess(break_exit_code);
  return FALSE;
}

}  // namespace

void restore_console_mode() {
  if (mode_changed.exchange(false)) SetConsoleMode(input(), saved_mode);
}

void install_console_restorers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(restore_console_mode);
  SetConsoleCtrlHandler(restore_on_event, TRUE);
}

void console_device_write(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    const DWORD asked = static_cast<DWORD>(bytes.size() - done);
    const bool refused = WriteFile(output(), bytes.data() + done, asked, &written, nullptr) == 0;
    if (refused || written == 0) {
      // The run goes on, its file's guarantees with it; the exit tells.
      if (!output_lost) lost_output_code = refused ? GetLastError() : ERROR_SUCCESS;
      output_lost = true;
      return;
    }
    done += written;
  }
}

int console_device_read_byte() {
  // Only a line of the console's own editing reads raw keys; otherwise the
  // console edits the line, and an empty read is its end of input (Ctrl-Z).
  const bool raw_keys = mode_changed;
  for (;;) {
    unsigned char byte = 0;
    DWORD got = 0;
    const BOOL read = ReadFile(input(), &byte, 1, &got, nullptr);
    if (read != 0 && got == 1) return raw_keys && byte == windows_end_of_file ? end_of_transmission : byte;
    // A console read that a Ctrl-C cut short: the control handlers decide
    // what happens, so the line goes on.
    if ((raw_keys && read != 0) || (read == 0 && GetLastError() == ERROR_OPERATION_ABORTED)) {
      Sleep(1);
      continue;
    }
    return end_of_input;  // a pipe's writer is gone (ERROR_BROKEN_PIPE), a file has ended
  }
}

bool console_device_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(input(), &mode) != 0;
}

void console_device_begin_line() {
  DWORD mode = 0;
  if (GetConsoleMode(input(), &mode) == 0) return;
  saved_mode = mode;
  // Echo works only with line input, so both go; processed input stays, so
  // that Ctrl-C still reaches the control handlers.
  mode_changed = true;
  if (SetConsoleMode(input(), mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) == 0)
    mode_changed = false;
}

void console_device_end_line() { restore_console_mode(); }

bool standard_output_reached() {
  if (!output_lost) return true;
  if (lost_output_code == ERROR_SUCCESS) {
    dos_report("standard output", "write cut short");
  } else {
    refusal_from_win32(lost_output_code);
    dos_report_last_error("standard output");
  }
  return false;
}
