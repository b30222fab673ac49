#include "dos/name_rules.h"

namespace {

constexpr std::string_view refused_characters = "*?<>|\"+,=;[]";

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool refused_part(std::string_view part) {
  if (part.find_first_not_of(' ') == std::string_view::npos) return true;
  for (const char c : part)
    if (static_cast<unsigned char>(c) < 32 || refused_characters.find(c) != std::string_view::npos) return true;
  return false;
}

}  // namespace

drive_split split_drive(std::string_view path) {
  const bool letter =
      path.size() >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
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
  if (!rest.empty() && !is_separator(rest.front()) && (path.empty() || !is_separator(path.back()))) path += '/';
  path += rest;
  return path;
}

bool holds_refused_name(std::string_view path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || is_separator(path[i])) {
      // An empty part ("a//b", a leading or trailing separator) names nothing.
      if (i > start && refused_part(path.substr(start, i - start))) return true;
      start = i + 1;
    }
  }
  return false;
}
