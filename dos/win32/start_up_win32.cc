// The process's start on Windows: standard handles, error boxes, and breaks
// held back while a file is being changed.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "dos/process.h"
#include "dos/win32/start_up_win32.h"

namespace {

constexpr int no_event = -1;

std::string name = "dos";

std::atomic<int> noted_event{no_event};
bool deferring = false;
HANDLE run_ended = nullptr;  // never set: a close is held until ExitProcess

BOOL WINAPI note_event(DWORD event) {
  int none = no_event;
  noted_event.compare_exchange_strong(none, static_cast<int>(event));
  // Windows ends the process as soon as the handler of a close, logoff or
  // shutdown returns; waiting here gives the run its few seconds to undo.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    WaitForSingleObject(run_ended, INFINITE);
  return TRUE;
}

// A missing standard handle (a program started detached) reads as the end
// of input and takes writes into nothing, as /dev/null does on POSIX.
void ensure_standard_handle(DWORD which, DWORD access) {
  const HANDLE handle = GetStdHandle(which);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) return;
  const HANDLE null_device = CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (null_device == INVALID_HANDLE_VALUE) ExitProcess(1);  // cannot run safely; nothing has been touched
  SetStdHandle(which, null_device);
}

}  // namespace

const std::string& program_name() { return name; }

void dos_start_up(std::string_view program) {
  name = std::string(program);
  ensure_standard_handle(STD_INPUT_HANDLE, GENERIC_READ);
  ensure_standard_handle(STD_OUTPUT_HANDLE, GENERIC_WRITE);
  ensure_standard_handle(STD_ERROR_HANDLE, GENERIC_WRITE);
  // The layer writes through WriteFile; should anything use the C runtime's
  // streams, they must not turn "\n" into "\r\n" either.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // A typed drive with no disk in it is a refusal, not a system error box
  // that waits for someone to click (MS-DOS's "Abort, Retry, Fail?").
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // No SIGPIPE or SIGXFSZ here: a reader that goes away and a full disk are
  // already failed writes on Windows.
  install_console_restorers();
}

void dos_defer_breaks() {
  if (deferring) return;
  deferring = true;
  noted_event = no_event;
  if (run_ended == nullptr) run_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(note_event, TRUE);
}

bool dos_break_noted() { return noted_event != no_event; }

void dos_resume_breaks() {
  if (!deferring) return;
  deferring = false;
  SetConsoleCtrlHandler(note_event, FALSE);
  if (noted_event == no_event) return;
  // The run has undone its work; now the break ends it, as it would have.
  restore_console_mode();
  ExitProcess(break_exit_code);
}
