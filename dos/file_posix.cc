// MS-DOS file handles on POSIX file descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "dos/file.h"
#include "dos/path_posix.h"

namespace {

int fd_of(dos_handle handle) { return static_cast<int>(handle); }

// A file size limit is a full disk to these programs: the short write is
// reported and the file cut back, where SIGXFSZ would kill the run half-way.
void treat_size_limit_as_full_disk() {
  static const bool done = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)done;
}

dos_error open_refusal(int host_errno, const std::string& host_path) {
  if (host_errno == ENOENT && !parent_directory_exists(host_path)) return dos_error::path_not_found;
  return dos_error_from_errno(host_errno);
}

// MS-DOS refuses to open a read-only file or a directory for writing,
// whoever asks; root on POSIX would be let through, so test it ourselves.
dos_error writable_or_refusal(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return dos_error_from_errno(errno);
  if (S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return dos_error::access_denied;
  return dos_error::none;
}

open_result open_host(const std::string& host_path, int flags, bool created) {
  treat_size_limit_as_full_disk();
  const int fd = open(host_path.c_str(), O_RDWR | O_CLOEXEC | flags, 0666);
  if (fd < 0) return open_result{dos_handle::none, open_refusal(errno, host_path), false};
  if (!created) {
    if (const dos_error refusal = writable_or_refusal(fd); refusal != dos_error::none) {
      close(fd);
      return open_result{dos_handle::none, refusal, false};
    }
  }
  return open_result{static_cast<dos_handle>(fd), dos_error::none, created};
}

io_result failed(int host_errno) { return io_result{-1, dos_error_from_errno(host_errno)}; }

bool disk_full(int host_errno) { return host_errno == ENOSPC || host_errno == EFBIG || host_errno == EDQUOT; }

}  // namespace

open_result dos_open(std::string_view path) { return open_host(resolve_dos_path(path), 0, false); }

open_result dos_create_new(std::string_view path) {
  return open_host(resolve_dos_path(path), O_CREAT | O_EXCL, true);
}

open_result dos_open_or_create(std::string_view path) {
  const std::string host_path = resolve_dos_path(path);
  open_result result = open_host(host_path, 0, false);
  if (result.error != dos_error::file_not_found) return result;
  result = open_host(host_path, O_CREAT | O_EXCL, true);
  // Another process made the file meanwhile: open it as it now is. A name
  // that exists and still cannot be opened (a dangling symbolic link) stays
  // refused rather than followed.
  if (result.error == dos_error::file_exists) {
    result = open_host(host_path, 0, false);
    if (result.error == dos_error::none) result.created = false;
  }
  return result;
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
      break;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return io_result{static_cast<std::int64_t>(done), dos_error::none};
}

dos_error dos_close(dos_handle handle) {
  // A close interrupted by a signal has still released the descriptor.
  if (close(fd_of(handle)) != 0 && errno != EINTR) return dos_error_from_errno(errno);
  return dos_error::none;
}

dos_error dos_flush(dos_handle handle) {
  if (fsync(fd_of(handle)) != 0) return dos_error_from_errno(errno);
  return dos_error::none;
}

dos_error dos_flush_directory_of(std::string_view path) {
  const std::string host_path = resolve_dos_path(path);
  const auto slash = host_path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : host_path.substr(0, slash);
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return dos_error_from_errno(errno);
  const int synced = fsync(fd);
  const int sync_errno = errno;
  close(fd);
  if (synced != 0) return dos_error_from_errno(sync_errno);
  return dos_error::none;
}

dos_error dos_set_length(dos_handle handle, std::int64_t length) {
  if (ftruncate(fd_of(handle), static_cast<off_t>(length)) != 0) return dos_error_from_errno(errno);
  return dos_error::none;
}

dos_error dos_reserve(dos_handle handle, std::int64_t offset, std::int64_t length) {
#ifdef __linux__
  if (fallocate(fd_of(handle), 0, static_cast<off_t>(offset), static_cast<off_t>(length)) == 0) return dos_error::none;
  return dos_error_from_errno(errno);
#else
  const int error = posix_fallocate(fd_of(handle), static_cast<off_t>(offset), static_cast<off_t>(length));
  return dos_error_from_errno(error);
#endif
}
