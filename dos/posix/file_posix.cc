// MS-DOS file handles on POSIX file descriptors.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dos/file.h"
#include "dos/name_rules.h"
#include "dos/posix/file_posix_test_hooks.h"
#include "dos/posix/host_error_posix.h"
#include "dos/posix/large_file_posix.h"
#include "dos/posix/path_posix.h"
#include "dos/posix/start_up_posix.h"

namespace {

int fd_of(dos_handle handle) { return static_cast<int>(handle); }

bool no_unnamed_files = false;
bool no_naming_without_replacing = false;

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

// A hidden name of `name` ("." + name + "." + pid + "." + n), giving the
// process that made it.
std::optional<pid_t> maker_of_hidden(std::string_view entry, std::string_view name) {
  const std::string prefix = "." + std::string(name) + ".";
  if (!entry.starts_with(prefix)) return std::nullopt;
  const std::string_view rest = entry.substr(prefix.size());
  const auto dot = rest.find('.');
  const auto digits = [](std::string_view d) {
    return !d.empty() && d.find_first_not_of("0123456789") == std::string_view::npos && d.size() < 10;
  };
  if (dot == std::string_view::npos || !digits(rest.substr(0, dot)) || !digits(rest.substr(dot + 1)))
    return std::nullopt;
  return static_cast<pid_t>(std::stol(std::string(rest.substr(0, dot))));
}

bool lock_whole(int fd) {
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &range) == 0;
}

// A hidden file is held locked by the run that writes it; one that nobody
// holds, whose maker is gone (or that has not changed for a while, should
// its number have been given to another process), was left by a run that
// was killed.
void remove_stale_hidden(const std::string& host_path) {
  constexpr std::time_t settled_seconds = 60;
  const std::string directory = directory_of(host_path);
  const std::string name = name_part(host_path);
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(dir)) {
    const std::optional<pid_t> maker = maker_of_hidden(entry->d_name, name);
    if (!maker || *maker == getpid()) continue;
    const std::string hidden = directory + "/" + entry->d_name;
    const int fd = open(hidden.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    const bool gone = kill(*maker, 0) != 0 && errno == ESRCH;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && lock_whole(fd) &&
        (gone || std::time(nullptr) - st.st_mtime > settled_seconds))
      stale.push_back(hidden);
    close(fd);
  }
  closedir(dir);
  for (const std::string& hidden : stale) unlink(hidden.c_str());
}

// A link never replaces; where the file system has no hard links, a
// rename that never replaces does the same.
bool link_without_replacing(const std::string& from, const std::string& to) {
  if (no_naming_without_replacing) {
    errno = EPERM;
    return false;
  }
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
#ifdef SYS_renameat2
  constexpr unsigned rename_noreplace = 1;
  if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), rename_noreplace) == 0) return true;
#endif
  if (errno != EEXIST) errno = EPERM;
  return false;
}

// Whether a file in this directory can later be named without replacing:
// the hidden file is given another hidden name and back.
bool naming_works(const std::string& hidden) {
  const std::string probe = hidden + "0";  // a hidden name of this run too, should it be killed here
  if (!link_without_replacing(hidden, probe)) return false;
  if (link_without_replacing(probe, hidden)) return true;
  unlink(probe.c_str());
  return false;
}

open_result create_hidden(const std::string& host_path) {
  remove_stale_hidden(host_path);
  static unsigned attempt = 0;
  for (int tries = 0; tries < 100; ++tries) {
    const std::string hidden = directory_of(host_path) + "/." + name_part(host_path) + "." + std::to_string(getpid()) +
                               "." + std::to_string(attempt++);
    const int fd = open(hidden.c_str(), O_RDWR | O_CLOEXEC | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      lock_whole(fd);
      if (!naming_works(hidden)) {
        unlink(hidden.c_str());
        close(fd);
        return open_result{dos_handle::none,
                           refusal_with_reason(dos_error::invalid_function,
                                               "the file system cannot name a new file without replacing another")};
      }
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

dos_error name_hidden(int fd, const std::string& hidden, const std::string& host_path) {
  if (!link_without_replacing(hidden, host_path)) return refusal_from_errno(errno);
  forget_hidden(fd);
  return dos_error::none;
}

// The file systems whose file numbers are made afresh at each mount.
bool numbers_last(int fd) {
  constexpr long msdos_magic = 0x4d44;
  constexpr long exfat_magic = 0x2011BAB0;
  constexpr long fuse_magic = 0x65735546;
  constexpr long smb_magic = 0x517B;
  constexpr long cifs_magic = 0xFF534D42;
  struct statfs fs {};
  if (fstatfs(fd, &fs) != 0) return false;
  const long type = static_cast<long>(fs.f_type);
  return type != msdos_magic && type != exfat_magic && type != fuse_magic && type != smb_magic && type != cifs_magic;
}

// `target` as a path from the current directory.
std::string relative_to_current(const std::string& target) {
  std::string current(4096, '\0');
  if (getcwd(current.data(), current.size()) == nullptr) return target;
  current.resize(current.find('\0'));
  const auto parts = [](const std::string& path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i)
      if (i == path.size() || path[i] == '/') {
        if (i > start) out.push_back(path.substr(start, i - start));
        start = i + 1;
      }
    return out;
  };
  const std::vector<std::string> here = parts(current);
  const std::vector<std::string> there = parts(target);
  std::size_t common = 0;
  while (common < here.size() && common + 1 < there.size() && here[common] == there[common]) ++common;
  std::string path;
  for (std::size_t i = common; i < here.size(); ++i) path += "../";
  for (std::size_t i = common; i < there.size(); ++i) path += there[i] + (i + 1 < there.size() ? "/" : "");
  return path;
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
  if (no_unnamed_files || no_naming_without_replacing) return create_hidden(host_path);
  const int fd = open(directory_of(host_path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd >= 0) return open_result{static_cast<dos_handle>(fd), dos_error::none};
  // Refusals of the directory itself would refuse a hidden file too; every
  // other (they differ between drivers) means no O_TMPFILE here.
  if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EROFS || errno == EMFILE || errno == ENFILE)
    return open_result{dos_handle::none, open_refusal(errno, host_path)};
  return create_hidden(host_path);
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

dos_entry dos_entry_of(std::string_view path) {
  const resolved_path resolved = resolve_dos_path(path);
  struct stat st {};
  if (resolved.error != dos_error::none || lstat(resolved.path.c_str(), &st) != 0) return dos_entry::none;
  if (S_ISLNK(st.st_mode)) return dos_entry::link;
  if (S_ISDIR(st.st_mode)) return dos_entry::directory;
  return S_ISREG(st.st_mode) ? dos_entry::file : dos_entry::other;
}

open_result dos_open_no_link(std::string_view path) {
  const resolved_path resolved = resolve_dos_path(path);
  if (resolved.error != dos_error::none) return refused_open(resolved);
  // Nor does a FIFO hold the open.
  const int fd = open(resolved.path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0 && errno == ELOOP)
    return open_result{dos_handle::none, refusal_with_reason(dos_error::access_denied, "a symbolic link")};
  if (fd < 0) return open_result{dos_handle::none, open_refusal(errno, resolved.path)};
  struct stat st {};
  dos_error refusal = writable_or_refusal(fd);
  if (refusal == dos_error::none && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)))
    refusal = refusal_with_reason(dos_error::access_denied, "not a plain file");
  if (refusal != dos_error::none) {
    close(fd);
    return open_result{dos_handle::none, refusal};
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return open_result{static_cast<dos_handle>(fd), dos_error::none};
}

std::string dos_path_of(dos_handle handle, std::string_view opened_as) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_of(handle));
  std::string target(4096, '\0');
  const ssize_t length = readlink(self.c_str(), target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size() || target[0] != '/')
    return std::string(opened_as);
  target.resize(static_cast<std::size_t>(length));
  // Still open, but under no name any more.
  if (struct stat named{}, open{}; stat(target.c_str(), &named) != 0 || fstat(fd_of(handle), &open) != 0 ||
                                   named.st_ino != open.st_ino || named.st_dev != open.st_dev)
    return std::string(opened_as);
  return relative_to_current(target);
}

file_number dos_file_number(dos_handle handle) {
  struct statx st {};
  if (statx(fd_of(handle), "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &st) != 0) return file_number{};
  constexpr std::uint64_t nanoseconds = 1'000'000'000;
  const std::uint64_t birth = (st.stx_mask & STATX_BTIME) != 0
                                  ? static_cast<std::uint64_t>(st.stx_btime.tv_sec) * nanoseconds + st.stx_btime.tv_nsec
                                  : 0;
  return file_number{st.stx_ino, birth, numbers_last(fd_of(handle))};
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

void refuse_naming_without_replacing(bool refuse) { no_naming_without_replacing = refuse; }

void remove_unnamed_file_at_a_signal() {
  if (signal_hidden[0] != '\0') unlink(signal_hidden);
}
