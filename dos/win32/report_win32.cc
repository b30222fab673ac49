// Reasons on standard error, and the last refusal's host reason.
#include <windows.h>

#include <string>

#include "dos/internal/report_line.h"
#include "dos/report.h"
#include "dos/win32/host_error_win32.h"
#include "dos/win32/path_win32.h"
#include "dos/win32/start_up_win32.h"

namespace {

// The reason is put into words only when it is reported.
DWORD last_code = ERROR_SUCCESS;
std::string last_reason = "unknown error";
bool reason_told = false;

std::string reason_for(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring reason = length != 0 ? std::wstring(text, length) : std::wstring();
  if (text != nullptr) LocalFree(text);
  // One line: the system's text ends with a full stop and CR LF.
  while (!reason.empty() &&
         (reason.back() == L'\r' || reason.back() == L'\n' || reason.back() == L' ' || reason.back() == L'.'))
    reason.pop_back();
  if (reason.empty()) return "error " + std::to_string(code);
  return utf8_from_wide(reason);
}

void write_error_line(std::string_view file, std::string_view reason) {
  reason_told = true;
  // CR LF whatever standard error is: a console, a pipe or a file.
  const std::string line = report_line(file, reason, "\r\n");
  std::size_t done = 0;
  while (done < line.size()) {
    DWORD written = 0;
    const DWORD asked = static_cast<DWORD>(line.size() - done);
    if (WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data() + done, asked, &written, nullptr) == 0 || written == 0)
      return;  // nobody reads standard error; the transcript still tells
    done += written;
  }
}

}  // namespace

dos_error refusal_from_win32(unsigned long code) {
  // A call that failed without saying why has still failed.
  if (code == ERROR_SUCCESS) return refusal_with_reason(dos_error::general_failure, no_host_reason);
  // The system's words, "Sharing violation", leave the operator to guess.
  if (code == ERROR_SHARING_VIOLATION) return refusal_with_reason(dos_error_from_win32(code), sharing_violation_reason);
  last_code = code;
  return dos_error_from_win32(code);
}

dos_error refusal_with_reason(dos_error error, std::string_view reason) {
  last_code = ERROR_SUCCESS;
  last_reason = std::string(reason);
  return error;
}

void dos_report_last_error(std::string_view file) {
  write_error_line(file, last_code != ERROR_SUCCESS ? reason_for(last_code) : last_reason);
}

void dos_report_last_error(std::string_view file, std::string_view what) {
  write_error_line(file, std::string(what) + ": " + (last_code != ERROR_SUCCESS ? reason_for(last_code) : last_reason));
}

void dos_report(std::string_view file, std::string_view reason) { write_error_line(file, reason); }

bool dos_reason_told() { return reason_told; }
