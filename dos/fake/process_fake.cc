/*
 * Process services that keep their effects in the one object fake_dos::state() returns. Reports
 * are appended to its error text, while an exit or a delivered break is thrown as an exception
 * that unwinds the caller. Breaks noted between dos_defer_breaks and dos_resume_breaks wait for
 * the latter.
 */
#include <string>

#include "dos/fake/fake_dos.h"
#include "dos/fake/fake_state.h"
#include "dos/internal/report_line.h"
#include "dos/process.h"
#include "dos/report.h"

namespace {

std::string reason_of(dos_error error) {
  switch (error) {
    case dos_error::file_not_found:
      return "File not found";
    case dos_error::path_not_found:
      return "Path not found";
    case dos_error::too_many_open_files:
      return "Too many open files";
    case dos_error::access_denied:
      return "Access denied";
    case dos_error::file_exists:
      return "File exists";
    case dos_error::lock_violation:
      return std::string(lock_violation_reason);
    case dos_error::write_fault:
      return "Write fault";
    default:
      return "error " + std::to_string(static_cast<int>(error));
  }
}

std::string last_reason() {
  const auto& s = fake_dos::state();
  // A specific reason noted with the refusal wins; the code's general text serves only when none
  // was.
  return s.last_reason.empty() ? reason_of(s.last_error) : s.last_reason;
}

void error_line(std::string_view file, std::string_view reason) {
  fake_dos::state().errors += report_line(file, reason);
}

}  // namespace

const std::string& program_name() { return fake_dos::state().program; }

void dos_start_up(std::string_view program) { fake_dos::state().program = std::string(program); }

void dos_exit(int code) { throw fake_dos::exit_called{code}; }

// The fake's console never loses a byte.
void dos_set_lost_output_status(int) {}

void dos_defer_breaks() {
  auto& s = fake_dos::state();
  // A repeated call must not wipe a break already noted. Calls are not counted, so the first
  // resume ends the deferral.
  if (s.deferring_breaks) return;
  s.deferring_breaks = true;
  s.break_noted = false;
}

bool dos_break_noted() { return fake_dos::state().break_noted; }

void dos_resume_breaks() {
  auto& s = fake_dos::state();
  if (!s.deferring_breaks) return;
  s.deferring_breaks = false;
  if (s.break_noted) {
    // Cleared before the throw, so the same break is not delivered twice.
    s.break_noted = false;
    throw fake_dos::ended_by_break{};
  }
}

void dos_report_last_error(std::string_view file) { error_line(file, last_reason()); }

void dos_report_last_error(std::string_view file, std::string_view what) {
  // "reading" with "Access denied" gives "reading: Access denied".
  error_line(file, std::string(what) + ": " + last_reason());
}

void dos_report(std::string_view file, std::string_view reason) { error_line(file, reason); }

bool dos_reason_told() { return !fake_dos::state().errors.empty(); }
