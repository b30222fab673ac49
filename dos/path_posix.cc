/*
 * Turns a typed MS-DOS path into the host path it means, walking its parts from the left and
 * looking each one up on disk. A drive letter is first replaced by the folder its environment
 * variable names, and the typed parts are checked for refused names before any directory is read.
 * Once a part matches nothing, the rest are joined as typed without further lookups, so a result
 * without an error may still name a missing file.
 */
#include "dos/path_posix.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "dos/large_file_posix.h"
#include "dos/name_rules.h"

namespace {

// Folds only ASCII a to z, whatever the locale; other bytes must be equal.
bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// lstat does not follow a final link, so a dangling link still counts as a name that is there.
bool exists(const std::string& host_path) {
  struct stat st {};
  return lstat(host_path.c_str(), &st) == 0;
}

std::string join(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  if (directory.back() == '/') return directory + std::string(name);
  return directory + "/" + std::string(name);
}

// The entry of `directory` that matches `name` without regard to case; the
// smallest such name, so that the choice does not depend on directory order.
std::string find_ignoring_case(const std::string& directory, std::string_view name) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return {};
  std::string best;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view candidate = entry->d_name;
    // The assignment copies the name, since a later readdir may overwrite the entry.
    if (same_ignoring_case(candidate, name) && (best.empty() || candidate < best)) best = candidate;
  }
  closedir(dir);
  return best;
}

}  // namespace

resolved_path resolve_dos_path(std::string_view typed) {
  const drive_split split = split_drive(typed);
  std::string on_host(typed);
  if (split.drive != 0) {
    const char* folder = std::getenv(drive_variable(split.drive).c_str());
    if (folder == nullptr || *folder == '\0')
      return resolved_path{{}, dos_error::path_not_found, unmapped_drive_reason(split.drive)};
    on_host = on_drive(folder, split.rest);
  }
  // Checks split.rest, not on_host, so that the mapped folder's own name cannot get a path
  // refused.
  if (holds_refused_name(split.rest))
    return resolved_path{{}, dos_error::path_not_found, std::string(refused_name_reason)};
  const std::string_view path = on_host;
  std::string host = (!path.empty() && (path[0] == '/' || path[0] == '\\')) ? "/" : "";
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Goes one step past the end to store the last part; empty parts are skipped, so "a//b\" gives a
  // and b.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || path[i] == '\\') {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  bool matching = true;
  for (const std::string_view part : parts) {
    std::string next = join(host, part);
    if (matching && part != "." && part != ".." && !exists(next)) {
      const std::string found = find_ignoring_case(host, part);
      if (found.empty())
        matching = false;
      else
        next = join(host, found);
    }
    host = std::move(next);
  }
  return resolved_path{std::move(host), dos_error::none, {}};
}

std::string directory_of(const std::string& host_path) {
  const auto slash = host_path.rfind('/');
  // "x" gives ".", "/x" gives "/" and "a/b" gives "a".
  return slash == std::string::npos ? "." : slash == 0 ? "/" : host_path.substr(0, slash);
}

bool parent_directory_exists(const std::string& host_path) {
  if (host_path.find('/') == std::string::npos) return true;
  struct stat st {};
  // stat follows links, so a link to a directory counts; a plain file in its place does not.
  return stat(directory_of(host_path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
