// Reasons on standard error, and the last refusal's host reason.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "dos/internal/report_line.h"
#include "dos/posix/host_error_posix.h"
#include "dos/posix/large_file_posix.h"
#include "dos/posix/start_up_posix.h"
#include "dos/report.h"

namespace {

// Holds until the next refusal replaces it; a success does not clear it. A report must therefore
// follow its refusal before another call is refused.
std::string last_reason = "unknown error";
// Set by the first report and not cleared again.
bool reason_told = false;

void write_error_line(std::string_view file, std::string_view reason) {
  if (isatty(STDERR_FILENO) == 1) end_open_line();  // not after a prompt, on its line
  // Set before writing, so the reason counts as told even when standard error takes none of it.
  reason_told = true;
  const std::string line = report_line(file, reason);
  std::size_t done = 0;
  // One write may take only part of the line, so each pass goes on after the bytes already taken.
  while (done < line.size()) {
    const ssize_t n = write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nobody reads standard error; the transcript still tells
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

dos_error refusal_from_errno(int host_errno) {
  // Copied at once, since a later strerror call may overwrite the text it returned.
  last_reason = std::strerror(host_errno);
  return dos_error_from_errno(host_errno);
}

dos_error refusal_with_reason(dos_error error, std::string_view reason) {
  last_reason = std::string(reason);
  return error;
}

void dos_report_last_error(std::string_view file) { write_error_line(file, last_reason); }

void dos_report_last_error(std::string_view file, std::string_view what) {
  write_error_line(file, std::string(what) + ": " + last_reason);
}

void dos_report(std::string_view file, std::string_view reason) { write_error_line(file, reason); }

bool dos_reason_told() { return reason_told; }
