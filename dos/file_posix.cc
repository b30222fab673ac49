// MS-DOS file handles on POSIX file descriptors.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>

#include "dos/file.h"
#include "dos/file_posix_test_hooks.h"
#include "dos/host_error_posix.h"
#include "dos/large_file_posix.h"
#include "dos/name_rules.h"
#include "dos/path_posix.h"
#include "dos/start_up_posix.h"

namespace {

int fd_of(dos_handle handle) { return static_cast<int>(handle); }

bool no_unnamed_files = false;

constexpr std::string_view flock_held_reason = "held by another program's flock lock";

// Unnamed files made where the file system has no O_TMPFILE live under a
// hidden name until they are named; these names are removed on every
// ending the process sees.
std::map<int, std::string>& hidden_names() {
  static std::map<int, std::string> names;
  return names;
}

// The hidden name of the highest descriptor, in a form a signal handler may
// read; a program has at most one unnamed file at a time, so it is that one.
char signal_hidden[4096];

void keep_signal_hidden() {
  const std::string name = hidden_names().empty() ? "" : hidden_names().rbegin()->second;
  const std::size_t length = std::min(name.size(), sizeof signal_hidden - 1);
  name.copy(signal_hidden, length);
  signal_hidden[length] = '\0';
}

void forget_hidden(int fd) {
  hidden_names().erase(fd);
  keep_signal_hidden();
}

void remove_hidden_names() {
  for (const auto& [fd, name] : hidden_names()) unlink(name.c_str());
  hidden_names().clear();
  keep_signal_hidden();
}

dos_error open_refusal(int host_errno, const std::string& host_path) {
  const dos_error error = refusal_from_errno(host_errno);
  if (host_errno == ENOENT && !parent_directory_exists(host_path)) return dos_error::path_not_found;
  return error;
}

// MS-DOS refuses to open a read-only file or a directory for writing,
// whoever asks; root on POSIX would be let through, so test it ourselves.
dos_error writable_or_refusal(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return refusal_from_errno(errno);
  if (S_ISDIR(st.st_mode)) return refusal_from_errno(EISDIR);
  if ((st.st_mode & S_IWUSR) == 0) return refusal_with_reason(dos_error::access_denied, "Read-only file");
  return dos_error::none;
}

open_result open_host(const std::string& host_path, int flags) {
  const int fd = open(host_path.c_str(), O_RDWR | O_CLOEXEC | flags, 0666);
  if (fd < 0) return open_result{dos_handle::none, open_refusal(errno, host_path)};
  if ((flags & O_CREAT) == 0) {  // a file just made is writable
    if (const dos_error refusal = writable_or_refusal(fd); refusal != dos_error::none) {
      close(fd);
      return open_result{dos_handle::none, refusal};
    }
  }
  return open_result{static_cast<dos_handle>(fd), dos_error::none};
}

open_result open_host_for_reading(const std::string& host_path) {
  // A FIFO with no writer would hold the open for ever; once open, reads
  // wait as usual.
  const int fd = open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return open_result{dos_handle::none, open_refusal(errno, host_path)};
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return open_result{static_cast<dos_handle>(fd), dos_error::none};
}

io_result failed(int host_errno) { return io_result{-1, refusal_from_errno(host_errno)}; }

bool disk_full(int host_errno) { return host_errno == ENOSPC || host_errno == EFBIG || host_errno == EDQUOT; }

std::string name_part(const std::string& host_path) {
  const auto slash = host_path.rfind('/');
  return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}

open_result create_hidden(const std::string& host_path) {
  static unsigned attempt = 0;
  for (int tries = 0; tries < 100; ++tries) {
    const std::string hidden = directory_of(host_path) + "/." + name_part(host_path) + "." + std::to_string(getpid()) +
                               "." + std::to_string(attempt++);
    const int fd = open(hidden.c_str(), O_RDWR | O_CLOEXEC | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      hidden_names()[fd] = hidden;
      // Registered once the map exists, so that it runs before the map is destroyed.
      [[maybe_unused]] static const int removed_at_exit = std::atexit(remove_hidden_names);
      keep_signal_hidden();
      return open_result{static_cast<dos_handle>(fd), dos_error::none};
    }
    if (errno != EEXIST) return open_result{dos_handle::none, open_refusal(errno, host_path)};
  }
  return open_result{dos_handle::none, refusal_from_errno(EEXIST)};
}

// A link never replaces; where the file system has no hard links, a
// rename that never replaces does the same.
dos_error name_hidden(int fd, const std::string& hidden, const std::string& host_path) {
  if (link(hidden.c_str(), host_path.c_str()) == 0) {
    unlink(hidden.c_str());
    forget_hidden(fd);
    return dos_error::none;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return refusal_from_errno(errno);
#ifdef SYS_renameat2
  constexpr unsigned rename_noreplace = 1;
  if (syscall(SYS_renameat2, AT_FDCWD, hidden.c_str(), AT_FDCWD, host_path.c_str(), rename_noreplace) == 0) {
    forget_hidden(fd);
    return dos_error::none;
  }
#endif
  return refusal_from_errno(errno);
}

struct flock write_range(std::int64_t offset, std::int64_t length) {
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(offset);
  range.l_len = static_cast<off_t>(length);
  return range;
}

// flock(1), which a backup script runs, sees flock locks only. Shared, so
// that runs on other bytes of the file are told apart by the record locks
// alone; where the file system has no flock locks, those serve alone.
dos_error flock_shared(int fd) {
#ifdef LOCK_SH
  int done = 0;
  do {
    done = flock(fd, LOCK_SH | LOCK_NB);
  } while (done != 0 && errno == EINTR);
  if (done != 0 && errno == EWOULDBLOCK) return refusal_with_reason(dos_error::lock_violation, flock_held_reason);
#endif
  return dos_error::none;
}

// A drive with no folder, or a name MS-DOS refuses: no file service reaches
// the host with it.
dos_error path_refusal(const resolved_path& resolved) { return refusal_with_reason(resolved.error, resolved.reason); }

open_result refused_open(const resolved_path& resolved) {
  return open_result{dos_handle::none, path_refusal(resolved)};
}

}  // namespace

open_result dos_open(std::string_view path) {
  const resolved_path resolved = resolve_dos_path(path);
  if (resolved.error != dos_error::none) return refused_open(resolved);
  return open_host(resolved.path, 0);
}

open_result dos_open_for_reading(std::string_view path) {
  const resolved_path resolved = resolve_dos_path(path);
  if (resolved.error != dos_error::none) return refused_open(resolved);
  return open_host_for_reading(resolved.path);
}

open_result dos_open_host_path_for_reading(std::string_view host_path) {
  // A zero byte would end the name early and name another file.
  if (host_path.find('\0') != std::string_view::npos)
    return open_result{dos_handle::none, refusal_with_reason(dos_error::path_not_found, refused_name_reason)};
  return open_host_for_reading(std::string(host_path));
}

open_result dos_create_new(std::string_view path) {
  const resolved_path resolved = resolve_dos_path(path);
  if (resolved.error != dos_error::none) return refused_open(resolved);
  return open_host(resolved.path, O_CREAT | O_EXCL);
}

io_result dos_file_length(dos_handle handle) {
  struct stat st {};
  if (fstat(fd_of(handle), &st) != 0) return failed(errno);
  return io_result{static_cast<std::int64_t>(st.st_size), dos_error::none};
}

io_result dos_seek(dos_handle handle, std::int32_t offset) {
  const off_t at = lseek(fd_of(handle), offset, SEEK_SET);
  if (at < 0) return failed(errno);
  return io_result{static_cast<std::int64_t>(at), dos_error::none};
}

io_result dos_read(dos_handle handle, std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = read(fd_of(handle), buffer.data() + done, buffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (done == 0) return failed(errno);
      refusal_from_errno(errno);
      break;
    }
    if (n == 0) {
      refusal_with_reason(dos_error::none, ended_early_reason);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return io_result{static_cast<std::int64_t>(done), dos_error::none};
}

io_result dos_read_at(dos_handle handle, std::int64_t offset, std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = pread(fd_of(handle), buffer.data() + done, buffer.size() - done,
                            static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (done == 0) return failed(errno);
      refusal_from_errno(errno);
      break;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return io_result{static_cast<std::int64_t>(done), dos_error::none};
}

io_result dos_write(dos_handle handle, std::span<const std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = write(fd_of(handle), buffer.data() + done, buffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // As on MS-DOS, a full disk is a short count, not a refusal.
      if (done == 0 && !disk_full(errno)) return failed(errno);
      refusal_from_errno(errno);
      break;
    }
    if (n == 0) {
      refusal_with_reason(dos_error::none, cut_short_reason);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return io_result{static_cast<std::int64_t>(done), dos_error::none};
}

dos_error dos_close(dos_handle handle) {
  const int fd = fd_of(handle);
  if (const auto hidden = hidden_names().find(fd); hidden != hidden_names().end()) {
    unlink(hidden->second.c_str());
    forget_hidden(fd);
  }
  // A close interrupted by a signal has still released the descriptor.
  if (close(fd) != 0 && errno != EINTR) return refusal_from_errno(errno);
  return dos_error::none;
}

bool dos_is_device(dos_handle handle) {
  struct stat st {};
  return fstat(fd_of(handle), &st) == 0 && !S_ISREG(st.st_mode);
}

dos_error dos_remove(std::string_view path) {
  const resolved_path resolved = resolve_dos_path(path);
  if (resolved.error != dos_error::none) return path_refusal(resolved);
  if (unlink(resolved.path.c_str()) != 0) return refusal_from_errno(errno);
  return dos_error::none;
}

dos_error dos_lock(dos_handle handle, std::int64_t offset, std::int64_t length) {
  // First: where flock is emulated by a record lock of the whole file (NFS),
  // the range's own lock must be the later one, or it would become shared.
  if (const dos_error flocked = flock_shared(fd_of(handle)); flocked != dos_error::none) return flocked;
  struct flock range = write_range(offset, length);
  int done = fcntl(fd_of(handle), F_OFD_SETLK, &range);
  // A kernel without open-file-description locks: a process lock serves a
  // program that holds one file at a time.
  if (done != 0 && errno == EINVAL) done = fcntl(fd_of(handle), F_SETLK, &range);
  if (done == 0) return dos_error::none;
  if (errno == EAGAIN || errno == EACCES) return refusal_with_reason(dos_error::lock_violation, lock_violation_reason);
  return refusal_from_errno(errno);
}

dos_error dos_test_lock(dos_handle handle, std::int64_t offset, std::int64_t length) {
  // A read lock is what any writer's lock would refuse; asking takes none.
  struct flock range = write_range(offset, length);
  range.l_type = F_RDLCK;
  int done = fcntl(fd_of(handle), F_OFD_GETLK, &range);
  if (done != 0 && errno == EINVAL) {
    range = write_range(offset, length);
    range.l_type = F_RDLCK;
    done = fcntl(fd_of(handle), F_GETLK, &range);
  }
  if (done != 0) return refusal_from_errno(errno);
  if (range.l_type != F_UNLCK) return refusal_with_reason(dos_error::lock_violation, lock_violation_reason);
  return dos_error::none;
}

open_result dos_create_unnamed(std::string_view path) {
  const resolved_path resolved = resolve_dos_path(path);
  if (resolved.error != dos_error::none) return refused_open(resolved);
  const std::string& host_path = resolved.path;
  // A dangling symbolic link takes the name too.
  if (struct stat st{}; lstat(host_path.c_str(), &st) == 0)
    return open_result{dos_handle::none, refusal_from_errno(EEXIST)};
  if (no_unnamed_files) return create_hidden(host_path);
  const int fd = open(directory_of(host_path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd >= 0) return open_result{static_cast<dos_handle>(fd), dos_error::none};
  if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return create_hidden(host_path);
  return open_result{dos_handle::none, open_refusal(errno, host_path)};
}

dos_error dos_name_file(dos_handle handle, std::string_view path) {
  const resolved_path resolved = resolve_dos_path(path);
  if (resolved.error != dos_error::none) return path_refusal(resolved);
  const std::string& host_path = resolved.path;
  const int fd = fd_of(handle);
  if (const auto hidden = hidden_names().find(fd); hidden != hidden_names().end())
    return name_hidden(fd, hidden->second, host_path);
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, host_path.c_str(), AT_SYMLINK_FOLLOW) == 0) return dos_error::none;
  if (errno == ENOENT && linkat(fd, "", AT_FDCWD, host_path.c_str(), AT_EMPTY_PATH) == 0) return dos_error::none;
  return refusal_from_errno(errno);
}

dos_error dos_flush(dos_handle handle) {
  if (fsync(fd_of(handle)) != 0) return refusal_from_errno(errno);
  return dos_error::none;
}

dos_error dos_flush_directory_of(std::string_view path) {
  const resolved_path resolved = resolve_dos_path(path);
  if (resolved.error != dos_error::none) return path_refusal(resolved);
  const int fd = open(directory_of(resolved.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return refusal_from_errno(errno);
  const int synced = fsync(fd);
  const int sync_errno = errno;
  close(fd);
  if (synced != 0) return refusal_from_errno(sync_errno);
  return dos_error::none;
}

dos_error dos_set_length(dos_handle handle, std::int64_t length) {
  if (ftruncate(fd_of(handle), static_cast<off_t>(length)) != 0) return refusal_from_errno(errno);
  return dos_error::none;
}

dos_error dos_reserve(dos_handle handle, std::int64_t offset, std::int64_t length) {
  if (fallocate(fd_of(handle), 0, static_cast<off_t>(offset), static_cast<off_t>(length)) == 0) return dos_error::none;
  return refusal_from_errno(errno);
}

data_extent dos_next_data(dos_handle handle, std::int64_t from, std::int64_t end) {
  const int fd = fd_of(handle);
  const off_t data = lseek(fd, static_cast<off_t>(from), SEEK_DATA);
  if (data < 0) {
    if (errno == ENXIO) return data_extent{end, end, dos_error::none};  // a hole to the end
    // A host that cannot tell holes: all of it is data.
    if (errno == EINVAL || errno == EOPNOTSUPP) return data_extent{from, end, dos_error::none};
    return data_extent{from, from, refusal_from_errno(errno)};
  }
  if (data >= end) return data_extent{end, end, dos_error::none};
  const off_t hole = lseek(fd, data, SEEK_HOLE);
  if (hole < 0) return data_extent{from, from, refusal_from_errno(errno)};
  return data_extent{data, std::min<std::int64_t>(hole, end), dos_error::none};
}

void dos_expect_scattered_reads(dos_handle handle) { posix_fadvise(fd_of(handle), 0, 0, POSIX_FADV_RANDOM); }

void use_hidden_names_for_unnamed_files(bool hidden) { no_unnamed_files = hidden; }

void remove_unnamed_file_at_a_signal() {
  if (signal_hidden[0] != '\0') unlink(signal_hidden);
}
