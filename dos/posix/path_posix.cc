/*
 * Turns a typed name into a host path in three steps: the name rules refuse or adjust it, a drive
 * letter gives way to its folder from the environment, and the result is walked part by part
 * against the real directories. The walk keeps one string, which is both the directory to search
 * next and, at the end, the answer. Nothing is created, so the answer describes the directories
 * only as they were during the walk.
 */
#include "dos/posix/path_posix.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "dos/name_rules.h"
#include "dos/posix/large_file_posix.h"

namespace {

// Only ASCII letters fold, whatever the locale; other bytes, such as those of UTF-8 letters, must
// be equal.
bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

bool exists(const std::string& host_path) {
  // lstat does not follow a link, so a symbolic link whose target is gone still counts as an
  // existing name.
  struct stat st {};
  return lstat(host_path.c_str(), &st) == 0;
}

std::string join(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  if (directory.back() == '/') return directory + std::string(name);
  return directory + "/" + std::string(name);
}

// The entries of `directory` that match `name` without regard to case, in
// byte order, so that neither the choice nor a message depends on the
// directory's own order.
std::vector<std::string> find_ignoring_case(const std::string& directory, std::string_view name) {
  std::vector<std::string> found;
  // An empty directory means the working directory. One that cannot be opened gives no matches, so
  // the part is then kept as typed.
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return found;
  while (const dirent* entry = readdir(dir))
    if (same_ignoring_case(entry->d_name, name)) found.emplace_back(entry->d_name);
  closedir(dir);
  std::sort(found.begin(), found.end());
  return found;
}

std::string ambiguous_reason(const std::vector<std::string>& candidates) {
  std::string reason = "more than one name matches without regard to case:";
  for (std::size_t i = 0; i < candidates.size(); ++i) reason += (i == 0 ? " " : ", ") + candidates[i];
  return reason;
}

}  // namespace

resolved_path resolve_dos_path(std::string_view typed) {
  const named_path named = apply_name_rules(typed);
  if (named.error != dos_error::none) return resolved_path{{}, named.error, std::string(named.reason)};
  const drive_split split = split_drive(named.path);
  std::string on_host = named.path;
  if (split.drive != 0) {
    const char* folder = std::getenv(drive_variable(split.drive).c_str());
    if (folder == nullptr || *folder == '\0')
      return resolved_path{{}, dos_error::path_not_found, unmapped_drive_reason(split.drive)};
    on_host = on_drive(folder, split.rest);
  }
  const std::string_view path = on_host;
  // The split below drops empty parts, so a leading separator has to be kept here or an absolute
  // path would turn relative.
  std::string host = (!path.empty() && (path[0] == '/' || path[0] == '\\')) ? "/" : "";
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The index runs one past the end so that the last part is closed as if by a separator.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || path[i] == '\\') {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  bool matching = true;
  for (const std::string_view part : parts) {
    std::string next = join(host, part);
    // Once a part has matched nothing, there is no directory to search below it, so the remaining
    // parts are only joined on.
    if (matching && part != "." && part != ".." && !exists(next)) {
      const std::vector<std::string> found = find_ignoring_case(host, part);
      if (found.size() > 1) return resolved_path{{}, dos_error::path_not_found, ambiguous_reason(found)};
      if (found.empty())
        matching = false;
      else
        next = join(host, found.front());
    }
    host = std::move(next);
  }
  return resolved_path{std::move(host), dos_error::none, {}};
}

std::string directory_of(const std::string& host_path) {
  const auto slash = host_path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : host_path.substr(0, slash);
}

bool parent_directory_exists(const std::string& host_path) {
  if (host_path.find('/') == std::string::npos) return true;
  struct stat st {};
  // stat follows links, so a link to a directory counts as one.
  return stat(directory_of(host_path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
