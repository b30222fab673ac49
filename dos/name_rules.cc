/*
 * Applies MS-DOS naming to the last part of a path and handles drive letters. apply_name_rules
 * steps over a drive by means of split_drive, judges only what follows the last separator, and
 * gives either the path with that name trimmed or an empty path with path_not_found and a reason.
 * The remaining functions name a drive's variable and join a folder to the rest of a path.
 */
#include "dos/name_rules.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::string_view refused_characters = "*?<>|\"+,=;[]:";

bool is_separator(char c) { return c == '/' || c == '\\'; }

constexpr unsigned char first_name_character = 32;

// The devices MS-DOS opens under these names in every directory, whatever
// the extension.
constexpr std::array<std::string_view, 11> device_names = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                                           "COM3", "COM4", "LPT1", "LPT2", "LPT3"};

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_device_name(std::string_view name) {
  std::string_view base = name.substr(0, name.find('.'));
  // A base of blanks only becomes empty, since npos + 1 wraps to 0, and matches no device.
  base = base.substr(0, base.find_last_not_of(' ') + 1);  // padded with blanks in a directory entry
  return std::any_of(device_names.begin(), device_names.end(), [base](std::string_view device) {
    return device.size() == base.size() &&
           std::equal(base.begin(), base.end(), device.begin(), [](char typed, char d) { return upper(typed) == d; });
  });
}

}  // namespace

drive_split split_drive(std::string_view path) {
  const bool letter =
      path.size() >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  // Drive 0 means that none was given; the path then stays whole.
  if (!letter) return drive_split{0, path};
  const char drive = path[0] >= 'a' ? static_cast<char>(path[0] - 'a' + 'A') : path[0];
  return drive_split{drive, path.substr(2)};
}

std::string drive_variable(char drive) { return std::string("TALVO_DRIVE_") + drive; }

std::string unmapped_drive_reason(char drive) {
  return std::string("drive ") + drive + ": is not mapped (set " + drive_variable(drive) + ")";
}

std::string on_drive(std::string_view folder, std::string_view rest) {
  std::string path(folder);
  // Adds a slash only where neither side has one; an empty rest leaves the folder as it is.
  if (!rest.empty() && !is_separator(rest.front()) && (path.empty() || !is_separator(path.back()))) path += '/';
  path += rest;
  return path;
}

named_path apply_name_rules(std::string_view path) {
  const std::string_view rest = split_drive(path).rest;
  const std::size_t separator = rest.find_last_of("/\\");
  // An index into the whole path: for "C:DIR\A.TXT" it is 2 for the drive plus 4, so 6.
  const std::size_t start = path.size() - rest.size() + (separator == std::string_view::npos ? 0 : separator + 1);
  const std::string_view name = path.substr(start);
  // These mean folders and must pass before the trimming, which would leave nothing of the dots.
  if (name.empty() || name == "." || name == "..") return named_path{std::string(path), dos_error::none, {}};
  const auto refuse = [](std::string_view reason) { return named_path{{}, dos_error::path_not_found, reason}; };
  for (const char c : name)
    if (static_cast<unsigned char>(c) < first_name_character || refused_characters.find(c) != std::string_view::npos)
      return refuse(refused_name_reason);
  // "A.TXT. " becomes "A.TXT", while "..." has nothing left and is refused.
  const std::size_t kept = name.find_last_not_of(". ");
  if (kept == std::string_view::npos) return refuse(refused_name_reason);
  const std::string_view trimmed = name.substr(0, kept + 1);
  if (is_device_name(trimmed)) return refuse(device_name_reason);
  return named_path{std::string(path.substr(0, start)) + std::string(trimmed), dos_error::none, {}};
}
