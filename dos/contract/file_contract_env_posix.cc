// The contract's environment on POSIX: a scratch directory, and fsync and
// write made to fail through the linker's --wrap.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>

#include "dos/contract/file_contract_env.h"
#include "tests/support/byte_compare.h"
#include "tests/support/scratch_dir.h"

// With --wrap, calls to fsync go to __wrap_fsync and this name reaches the C library's own, so the
// wrappers can pass a call through without calling themselves.
extern "C" int __real_fsync(int fd);                                     // NOLINT(bugprone-reserved-identifier)
extern "C" ssize_t __real_write(int fd, const void* data, size_t size);  // NOLINT(bugprone-reserved-identifier)

namespace {

// Null until begin_case has run, and path_of dereferences it, so every case must begin there.
std::unique_ptr<scratch_dir> folder;
bool flush_fails = false;
bool write_fails = false;

}  // namespace

extern "C" int __wrap_fsync(int fd) {  // NOLINT(bugprone-reserved-identifier)
  if (flush_fails) {
    // Cleared as it is used, so one flush fails and the next reaches the real fsync.
    flush_fails = false;
    errno = EIO;
    return -1;
  }
  return __real_fsync(fd);
}

extern "C" ssize_t __wrap_write(int fd, const void* data, size_t size) {  // NOLINT(bugprone-reserved-identifier)
  // Standard error stays the test runner's.
  if (write_fails && fd > STDERR_FILENO) {
    // Writes to descriptors 0 to 2 neither fail nor use up the fault.
    write_fails = false;
    errno = ENOSPC;
    return -1;
  }
  return __real_write(fd, data, size);
}

namespace contract {

host this_host() { return host::posix; }

void begin_case() {
  // Destroys the old folder before the new one is made; assignment alone would build the new one
  // first.
  folder.reset();
  folder = std::make_unique<scratch_dir>();
  // A fault armed but never met must not leak into the next case.
  flush_fails = false;
  write_fails = false;
}

std::string path_of(std::string_view name) { return *folder / name; }

void put_file(std::string_view name, std::string_view bytes, bool read_only) {
  write_file(path_of(name), as_bytes(bytes));
  if (read_only)
    std::filesystem::permissions(path_of(name), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
}

void put_directory(std::string_view name) { std::filesystem::create_directory(path_of(name)); }

std::optional<std::string> bytes_of(std::string_view name) {
  // A pipe or directory counts as no file and is never opened here.
  if (!std::filesystem::is_regular_file(path_of(name))) return std::nullopt;
  const auto bytes = read_file(path_of(name));
  if (!bytes) return std::nullopt;
  return as_string(*bytes);
}

std::vector<std::string> names() {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder->path))
    found.push_back(entry.path().filename().string());
  std::sort(found.begin(), found.end());
  return found;
}

bool put_pipe(std::string_view name) { return mkfifo(path_of(name).c_str(), 0644) == 0; }

bool put_large_file(std::string_view name, long long size) {
  // The comma first creates the empty file, since truncate needs an existing one, then yields its
  // path. Growing the length writes no data.
  return truncate((put_file(name, ""), path_of(name)).c_str(), size) == 0;
}

bool fail_next_flush() {
  flush_fails = true;
  return true;
}

bool fail_next_write_as_full() {
  write_fails = true;
  return true;
}

}  // namespace contract
