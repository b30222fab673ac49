// MS-DOS file handles on Win32 file handles.
//
// Handles are numbered from 5, as on MS-DOS, whose handles 0 to 4 are the
// standard devices; each number stands for a Win32 HANDLE in a small table.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dos/file.h"
#include "dos/name_rules.h"
#include "dos/win32/host_error_win32.h"
#include "dos/win32/path_win32.h"

namespace {

constexpr int first_handle = 5;

// Other runs may open the file too, as on POSIX: the lock, not the sharing
// mode, tells them apart.
constexpr DWORD shared = FILE_SHARE_READ | FILE_SHARE_WRITE;

struct open_file {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::wstring unnamed_path;  // a file of dos_create_unnamed not named yet
};

std::vector<open_file>& files() {
  static std::vector<open_file> table;
  return table;
}

dos_handle add_file(HANDLE handle, std::wstring unnamed_path = {}) {
  std::vector<open_file>& table = files();
  std::size_t slot = 0;
  while (slot < table.size() && table[slot].handle != INVALID_HANDLE_VALUE) ++slot;
  if (slot == table.size()) table.emplace_back();
  table[slot] = open_file{handle, std::move(unnamed_path)};
  return static_cast<dos_handle>(first_handle + static_cast<int>(slot));
}

open_file* file_of(dos_handle handle) {
  const int slot = static_cast<int>(handle) - first_handle;
  if (slot < 0 || static_cast<std::size_t>(slot) >= files().size()) return nullptr;
  open_file& file = files()[static_cast<std::size_t>(slot)];
  return file.handle == INVALID_HANDLE_VALUE ? nullptr : &file;
}

HANDLE host_of(dos_handle handle) {
  const open_file* file = file_of(handle);
  return file == nullptr ? INVALID_HANDLE_VALUE : file->handle;
}

dos_error last_refusal() { return refusal_from_win32(GetLastError()); }
io_result failed() { return io_result{-1, last_refusal()}; }
open_result refused(dos_error error) { return open_result{dos_handle::none, error}; }

bool disk_full(DWORD code) { return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL; }

// MS-DOS refuses to open a read-only file or a directory for writing,
// whoever asks; Wine run by root would let the first through.
dos_error writable_or_refusal(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(handle, &info) == 0)
    return GetFileType(handle) == FILE_TYPE_DISK ? last_refusal() : dos_error::none;  // a device: no attributes
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return refusal_from_win32(ERROR_ACCESS_DENIED);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
    return refusal_with_reason(dos_error::access_denied, "Read-only file");
  return dos_error::none;
}

// The host path of a typed MS-DOS path, once the name rules Linux applies
// too have judged it; Windows' own rules differ (it opens "a+b.dat", and
// makes "NUL" a device).
struct dos_path {
  std::wstring host;
  dos_error error = dos_error::none;
};

dos_path judged(std::string_view path) {
  const named_path named = apply_name_rules(path);
  if (named.error != dos_error::none) return dos_path{{}, refusal_with_reason(named.error, named.reason)};
  return dos_path{host_path(named.path), dos_error::none};
}

open_result open_for_writing(std::string_view path, DWORD disposition) {
  const dos_path target = judged(path);
  if (target.error != dos_error::none) return refused(target.error);
  const HANDLE handle = CreateFileW(target.host.c_str(), GENERIC_READ | GENERIC_WRITE, shared, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return refused(last_refusal());
  if (disposition == OPEN_EXISTING) {
    if (const dos_error refusal = writable_or_refusal(handle); refusal != dos_error::none) {
      CloseHandle(handle);
      return refused(refusal);
    }
  }
  return open_result{add_file(handle), dos_error::none};
}

bool set_information(HANDLE handle, FILE_INFO_BY_HANDLE_CLASS kind, void* info, std::size_t size) {
  return SetFileInformationByHandle(handle, kind, info, static_cast<DWORD>(size)) != 0;
}

bool set_end_of_file(HANDLE handle, std::int64_t length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = length;
  return set_information(handle, FileEndOfFileInfo, &end, sizeof end);
}

// A file marked for deletion goes when its last handle closes, the process
// killed included; the mark, unlike FILE_FLAG_DELETE_ON_CLOSE, can be taken
// back (Windows and Wine alike).
bool set_delete_on_close(HANDLE handle, bool remove) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = remove ? TRUE : FALSE;
  return set_information(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

// Renames the open file; never replaces what `target` already names.
bool rename_without_replacing(HANDLE handle, const std::wstring& target) {
  std::wstring full(MAX_PATH, L'\0');
  SetLastError(ERROR_SUCCESS);
  DWORD length = GetFullPathNameW(target.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length);
    length = GetFullPathNameW(target.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (length == 0) {
    // A name of blanks only has no full path, and Wine gives no code for it.
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  full.resize(length);
  const std::size_t name_bytes = full.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name_bytes, 0);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = FALSE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(rename->FileName, full.data(), name_bytes);
  return set_information(handle, FileRenameInfo, rename, buffer.size());
}

open_result open_host_for_reading(const std::wstring& host) {
  const HANDLE handle =
      CreateFileW(host.c_str(), GENERIC_READ, shared, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return refused(last_refusal());
  return open_result{add_file(handle), dos_error::none};
}

}  // namespace

open_result dos_open(std::string_view path) { return open_for_writing(path, OPEN_EXISTING); }

open_result dos_open_for_reading(std::string_view path) {
  const dos_path source = judged(path);
  if (source.error != dos_error::none) return refused(source.error);
  return open_host_for_reading(source.host);
}

open_result dos_open_host_path_for_reading(std::string_view path) { return open_host_for_reading(host_path(path)); }

open_result dos_create_new(std::string_view path) { return open_for_writing(path, CREATE_NEW); }

io_result dos_file_length(dos_handle handle) {
  LARGE_INTEGER size{};
  if (GetFileSizeEx(host_of(handle), &size) == 0) return failed();
  return io_result{size.QuadPart, dos_error::none};
}

io_result dos_seek(dos_handle handle, std::int32_t offset) {
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  LARGE_INTEGER at{};
  if (SetFilePointerEx(host_of(handle), to, &at, FILE_BEGIN) == 0) return failed();
  return io_result{at.QuadPart, dos_error::none};
}

io_result dos_read(dos_handle handle, std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    DWORD got = 0;
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(buffer.size() - done, MAXDWORD));
    if (ReadFile(host_of(handle), buffer.data() + done, asked, &got, nullptr) == 0) {
      if (done == 0) return failed();
      last_refusal();
      break;
    }
    if (got == 0) {
      refusal_with_reason(dos_error::none, ended_early_reason);
      break;
    }
    done += got;
  }
  return io_result{static_cast<std::int64_t>(done), dos_error::none};
}

io_result dos_read_at(dos_handle handle, std::int64_t offset, std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const auto at = static_cast<std::uint64_t>(offset) + done;
    OVERLAPPED from{};
    from.Offset = static_cast<DWORD>(at & MAXDWORD);
    from.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(buffer.size() - done, MAXDWORD));
    if (ReadFile(host_of(handle), buffer.data() + done, asked, &got, &from) == 0) {
      const DWORD code = GetLastError();
      if (code == ERROR_HANDLE_EOF) break;  // a synchronous read at an offset past the end
      if (done == 0) return io_result{-1, refusal_from_win32(code)};
      refusal_from_win32(code);
      break;
    }
    if (got == 0) break;
    done += got;
  }
  return io_result{static_cast<std::int64_t>(done), dos_error::none};
}

io_result dos_write(dos_handle handle, std::span<const std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    DWORD written = 0;
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(buffer.size() - done, MAXDWORD));
    if (WriteFile(host_of(handle), buffer.data() + done, asked, &written, nullptr) == 0) {
      // As on MS-DOS, a full disk is a short count, not a refusal.
      const DWORD code = GetLastError();
      if (done == 0 && !disk_full(code)) return io_result{-1, refusal_from_win32(code)};
      refusal_from_win32(code);
      break;
    }
    if (written == 0) {
      refusal_with_reason(dos_error::none, cut_short_reason);
      break;
    }
    done += written;
  }
  return io_result{static_cast<std::int64_t>(done), dos_error::none};
}

dos_error dos_close(dos_handle handle) {
  open_file* file = file_of(handle);
  if (file == nullptr) return refusal_from_win32(ERROR_INVALID_HANDLE);
  const HANDLE host = file->handle;
  const std::wstring unnamed_path = std::move(file->unnamed_path);
  *file = open_file{};
  const bool closed = CloseHandle(host) != 0;
  const DWORD code = GetLastError();
  // Marked for deletion already; this only covers a mark that was refused.
  if (!unnamed_path.empty()) DeleteFileW(unnamed_path.c_str());
  return closed ? dos_error::none : refusal_from_win32(code);
}

bool dos_is_device(dos_handle handle) {
  const HANDLE host = host_of(handle);
  return host != INVALID_HANDLE_VALUE && GetFileType(host) != FILE_TYPE_DISK;
}

dos_error dos_remove(std::string_view path) {
  const dos_path target = judged(path);
  if (target.error != dos_error::none) return target.error;
  if (DeleteFileW(target.host.c_str()) == 0) return last_refusal();
  return dos_error::none;
}

namespace {

// Windows locks are mandatory: while one is held, no other handle, of this
// process or another, can read or write the locked bytes. (Wine lets reads
// through: a reader asks with dos_test_lock.)
struct lock_range {
  OVERLAPPED at{};
  DWORD low = 0;
  DWORD high = 0;
};

lock_range range_of(std::int64_t offset, std::int64_t length) {
  // "To the end, however far it grows": as far as a file position goes.
  const std::uint64_t span =
      static_cast<std::uint64_t>(length != 0 ? length : std::numeric_limits<std::int64_t>::max() - offset);
  lock_range range;
  range.at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & MAXDWORD);
  range.at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  range.low = static_cast<DWORD>(span & MAXDWORD);
  range.high = static_cast<DWORD>(span >> 32);
  return range;
}

dos_error lock_refusal() {
  const DWORD code = GetLastError();
  if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
    return refusal_with_reason(dos_error::lock_violation, lock_violation_reason);
  return refusal_from_win32(code);
}

}  // namespace

dos_error dos_lock(dos_handle handle, std::int64_t offset, std::int64_t length) {
  lock_range range = range_of(offset, length);
  if (LockFileEx(host_of(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, range.low, range.high,
                 &range.at) != 0)
    return dos_error::none;
  return lock_refusal();
}

// Windows cannot ask about a lock without taking one: a shared lock, let go
// at once, is refused where a writer holds any of the bytes.
dos_error dos_test_lock(dos_handle handle, std::int64_t offset, std::int64_t length) {
  const HANDLE host = host_of(handle);
  lock_range range = range_of(offset, length);
  if (LockFileEx(host, LOCKFILE_FAIL_IMMEDIATELY, 0, range.low, range.high, &range.at) == 0) return lock_refusal();
  UnlockFileEx(host, 0, range.low, range.high, &range.at);
  return dos_error::none;
}

// Windows has no O_TMPFILE: the file is made hidden beside its future name,
// marked for deletion so that no ending but a power cut leaves it behind,
// and renamed by its handle when it is named.
open_result dos_create_unnamed(std::string_view path) {
  const dos_path judged_target = judged(path);
  if (judged_target.error != dos_error::none) return refused(judged_target.error);
  const std::wstring& target = judged_target.host;
  // No path at all: the hidden file would go to the working directory.
  if (target.empty()) return refused(refusal_from_win32(ERROR_INVALID_NAME));
  // Told now, as a create would, not only when the name is given at the end.
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
    return refused(refusal_from_win32(ERROR_FILE_EXISTS));
  const std::size_t name_at = name_start(target);
  static unsigned attempt = 0;
  for (int tries = 0; tries < 100; ++tries) {
    const std::wstring hidden = target.substr(0, name_at) + L"~" + target.substr(name_at) + L"." +
                                std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(attempt++) + L".tmp";
    const HANDLE handle = CreateFileW(hidden.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, shared | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      if (!set_delete_on_close(handle, true)) {
        const dos_error refusal = last_refusal();
        CloseHandle(handle);
        DeleteFileW(hidden.c_str());
        return refused(refusal);
      }
      return open_result{add_file(handle, hidden), dos_error::none};
    }
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) return refused(refusal_from_win32(code));
  }
  return refused(refusal_from_win32(ERROR_FILE_EXISTS));
}

dos_error dos_name_file(dos_handle handle, std::string_view path) {
  open_file* file = file_of(handle);
  if (file == nullptr) return refusal_from_win32(ERROR_INVALID_HANDLE);
  if (file->unnamed_path.empty()) return refusal_from_win32(ERROR_INVALID_FUNCTION);
  const dos_path target = judged(path);
  if (target.error != dos_error::none) return target.error;
  if (!set_delete_on_close(file->handle, false)) return last_refusal();
  FILE_BASIC_INFO plain{};  // zero times: left as they are
  plain.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (set_information(file->handle, FileBasicInfo, &plain, sizeof plain) &&
      rename_without_replacing(file->handle, target.host)) {
    file->unnamed_path.clear();
    return dos_error::none;
  }
  const dos_error refusal = last_refusal();
  set_delete_on_close(file->handle, true);  // still unnamed: closing removes it
  return refusal;
}

dos_error dos_flush(dos_handle handle) {
  if (FlushFileBuffers(host_of(handle)) == 0) return last_refusal();
  return dos_error::none;
}

// NTFS journals its directories: a name is on disk with the metadata
// FlushFileBuffers commits, and Windows cannot flush a directory by itself.
dos_error dos_flush_directory_of(std::string_view) { return dos_error::none; }

dos_error dos_set_length(dos_handle handle, std::int64_t length) {
  if (!set_end_of_file(host_of(handle), length)) return last_refusal();
  return dos_error::none;
}

dos_error dos_reserve(dos_handle handle, std::int64_t offset, std::int64_t length) {
  const HANDLE host = host_of(handle);
  LARGE_INTEGER size{};
  if (GetFileSizeEx(host, &size) == 0) return last_refusal();
  const std::int64_t end = offset + length;
  if (end <= size.QuadPart) return dos_error::none;  // Windows files have no holes to fill
  // An allocation smaller than the file would cut it, hence the test above.
  FILE_ALLOCATION_INFO allocation{};
  allocation.AllocationSize.QuadPart = end;
  if (!set_information(host, FileAllocationInfo, &allocation, sizeof allocation)) return last_refusal();
  if (!set_end_of_file(host, end)) return last_refusal();
  return dos_error::none;
}

dos_entry dos_entry_of(std::string_view path) {
  const DWORD attributes = GetFileAttributesW(host_path(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return dos_entry::none;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return dos_entry::link;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return dos_entry::directory;
  return dos_entry::file;
}

open_result dos_open_no_link(std::string_view path) {
  if (dos_entry_of(path) == dos_entry::link) return refused(refusal_with_reason(dos_error::access_denied, "a link"));
  const open_result opened = open_for_writing(path, OPEN_EXISTING);
  if (opened.error == dos_error::none && dos_is_device(opened.handle)) {
    dos_close(opened.handle);
    return refused(refusal_with_reason(dos_error::access_denied, "not a plain file"));
  }
  return opened;
}

// Links are rare on Windows and the programs name their files directly.
std::string dos_path_of(dos_handle, std::string_view opened_as) { return std::string(opened_as); }

// NTFS keeps its file indexes, FAT does not: not known to last.
file_number dos_file_number(dos_handle handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(host_of(handle), &info) == 0) return file_number{};
  return file_number{(std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, 0, false};
}

// The files these programs make are never sparse; one that is reads its
// holes as zeros all the same.
data_extent dos_next_data(dos_handle, std::int64_t from, std::int64_t end) {
  return data_extent{from, end, dos_error::none};
}

// Windows takes random access as a flag of the open (FILE_FLAG_RANDOM_ACCESS),
// not afterwards: nothing to ask here.
void dos_expect_scattered_reads(dos_handle) {}
