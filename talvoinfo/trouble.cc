/*
 * Turns a failed look at a file into a report through dos_report or dos_report_last_error, then
 * emit_trouble, and gives the unreadable outcome for the caller to return.
 */
#include "talvoinfo/trouble.h"

#include <string>

#include "dos/report.h"
#include "talvoinfo/emit.h"

namespace talvoinfo {

namespace {

constexpr std::string_view cannot_read = "cannot be read";
constexpr std::string_view cut_meanwhile = "the file ends there, short of the length it had when it was opened";

}  // namespace

info_outcome refuse_file(std::string_view path, std::string_view reason) {
  dos_report(path, reason);
  emit_trouble(path, reason);
  return info_outcome::unreadable;
}

info_outcome unreadable(std::string_view path) {
  // Comes before emit_trouble, while the last error is still that of the failed call.
  dos_report_last_error(path);
  emit_trouble(path, cannot_read);
  return info_outcome::unreadable;
}

// Only the report carries the offset, as in "cannot be read at byte 512"; emit_trouble gets the
// bare reason.
info_outcome unreadable_at(std::string_view path, std::int64_t offset, bool refused) {
  const std::string where = std::string(cannot_read) + " at byte " + std::to_string(offset);
  if (refused)
    dos_report_last_error(path, where);
  else
    dos_report(path, where + ": " + std::string(cut_meanwhile));
  emit_trouble(path, cannot_read);
  return info_outcome::unreadable;
}

}  // namespace talvoinfo
