// The contract's environment on Win32 (under Wine in CI): a fresh folder
// under the temporary one. Refused flushes and full disks cannot be made
// here; those cases run on the other hosts.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dos/contract/file_contract_env.h"

namespace {

namespace fs = std::filesystem;

fs::path folder;

void remove_folder() {
  if (folder.empty()) return;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace

namespace contract {

host this_host() { return host::win32; }

void begin_case() {
  static unsigned made = 0;
  remove_folder();
  folder = fs::temp_directory_path() /
           ("talvo-contract-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(made++));
  fs::create_directories(folder);
}

std::string path_of(std::string_view name) { return (folder / std::string(name)).string(); }

void put_file(std::string_view name, std::string_view bytes, bool read_only) {
  std::ofstream(path_of(name), std::ios::binary) << bytes;
  if (read_only) SetFileAttributesA(path_of(name).c_str(), FILE_ATTRIBUTE_READONLY);
}

void put_directory(std::string_view name) { fs::create_directory(path_of(name)); }

std::optional<std::string> bytes_of(std::string_view name) {
  if (!fs::is_regular_file(path_of(name))) return std::nullopt;
  std::ifstream in(path_of(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// As DIR lists them: the hidden temporary of a file not yet named is left
// out, as it is from every listing a user sees.
std::vector<std::string> names() {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if ((GetFileAttributesW(entry.path().c_str()) & FILE_ATTRIBUTE_HIDDEN) != 0) continue;
    found.push_back(entry.path().filename().string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

bool put_pipe(std::string_view /*name*/) { return false; }

bool put_large_file(std::string_view name, long long size) {
  put_file(name, "");
  const HANDLE file = CreateFileA(path_of(name).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER at;
  at.QuadPart = size;
  const bool done = SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  CloseHandle(file);
  return done;
}

bool fail_next_flush() { return false; }
bool fail_next_write_as_full() { return false; }

}  // namespace contract
