// File services: MS-DOS file handles on the host's file system.
//
// Paths follow MS-DOS name rules: '\' and '/' both separate directories, and
// each part of a path is matched against its directory without regard to
// case (an exact match first). A drive letter ("C:\TALVO\TALVO.EXE",
// "C:ROUTINES.DAT", either case) stands for the folder that the environment
// variable TALVO_DRIVE_C names, as a DOS emulator mounts a folder as a
// drive; a path is taken from that folder's top. The name, the path's last
// part, follows MS-DOS's rules on every host (dos/name_rules.h): trailing
// dots and blanks are dropped, and every service that takes a path refuses,
// with path_not_found and its reason noted for dos_report_last_error, a name
// MS-DOS refuses, a device name, a drive that is not mapped and a part that
// matches more than one entry only without regard to case. A file whose owner-write bit is clear is read-only: an open
// for writing is refused with access_denied whoever runs the program.
// Creating never replaces an existing file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "dos/error.h"

enum class dos_handle : int { none = -1 };

struct open_result {
  dos_handle handle = dos_handle::none;
  dos_error error = dos_error::none;
};

// A transfer or position result: `count` bytes moved (or the new position);
// on a refusal `count` is -1 and `error` says why. A short count with no
// error means the disk is full, as on MS-DOS.
struct io_result {
  std::int64_t count = -1;
  dos_error error = dos_error::none;
};

// The one rule for a transfer: it succeeded only when nothing refused it and
// it moved every byte asked. (A seek or a length was refused when `error` is
// set.)
inline bool transferred_whole(const io_result& result, std::size_t size) {
  return result.error == dos_error::none && result.count == static_cast<std::int64_t>(size);
}

// Opens an existing file for reading and writing.
open_result dos_open(std::string_view path);

// Opens an existing file for reading only (MS-DOS access mode 0); a
// read-only file and a device open too.
open_result dos_open_for_reading(std::string_view path);

// As dos_open_for_reading, for a path of the host's own (a command line's
// operand), taken as it stands: no drive letter, no regard to case, no
// MS-DOS name rule.
open_result dos_open_host_path_for_reading(std::string_view host_path);

// Creates a new file with normal attributes (a plain file that can be read
// and written), open for reading and writing.
// Departs from MS-DOS, whose create truncates an existing file: here an
// existing file is never touched and the refusal is file_exists.
open_result dos_create_new(std::string_view path);

// The file's length in bytes; the position is left unchanged.
io_result dos_file_length(dos_handle handle);

// Sets the position to `offset` bytes from the start of the file.
io_result dos_seek(dos_handle handle, std::int32_t offset);

// Reads up to buffer.size() bytes at the current position.
io_result dos_read(dos_handle handle, std::span<std::uint8_t> buffer);

// Reads up to buffer.size() bytes from byte `offset` on, whatever the
// position: one system call (POSIX pread) when the host hands them over at
// once. A short count means the file ends there. The position afterwards is
// not to be relied on (Win32 moves it past the bytes read).
io_result dos_read_at(dos_handle handle, std::int64_t offset, std::span<std::uint8_t> buffer);

// Writes buffer.size() bytes at the current position; a full disk gives a
// short count.
io_result dos_write(dos_handle handle, std::span<const std::uint8_t> buffer);

dos_error dos_close(dos_handle handle);

// Whether the handle is a character device, a pipe or a socket rather than
// a file on disk (MS-DOS: IOCTL "get device information", bit 7).
bool dos_is_device(dos_handle handle);

// What the programs tell of a handle dos_is_device calls a device.
inline constexpr std::string_view not_regular_file_reason = "not a regular file";

// Removes the file `path` (MS-DOS: delete file).
dos_error dos_remove(std::string_view path);

// Host services beyond MS-DOS, which the programs need to leave nothing
// half-done.

// What the name `path` itself is: a symbolic link is not followed.
enum class dos_entry : std::uint8_t { none, file, directory, link, other };
dos_entry dos_entry_of(std::string_view path);

// Opens an existing file for reading and writing as dos_open does, but
// never through a symbolic link, and only a plain file: a link, a
// directory, a device or a pipe under the name is refused, access_denied.
open_result dos_open_no_link(std::string_view path);

// The path, as these services take it, of the file open on `handle` under
// its own name: a symbolic link it was opened through is followed to the
// file. Gives `opened_as` where the host cannot tell.
std::string dos_path_of(dos_handle handle, std::string_view opened_as);

// What tells the file open on `handle` from every other: its file number,
// the moment it was made (a number given again to a later file comes with
// a later moment), and whether the file system keeps that number across
// mounts (FAT and most FUSE drivers give a new one at each).
struct file_number {
  std::uint64_t number = 0;
  std::uint64_t birth = 0;  // nanoseconds since 1970; 0 where the host does not keep it
  bool lasting = false;
};
file_number dos_file_number(dos_handle handle);

// Locks `length` bytes from `offset` on (length 0: to the end of the file,
// however far it grows) for this handle alone, without waiting. The lock is
// an open-file-description lock that programs using POSIX record locks see
// too. Where the host has flock(2), a shared flock lock on the whole file
// comes with it, so that a program holding an exclusive one (`flock FILE
// command`, as a backup script runs) keeps the programs off the file, and
// they it. Both end when the handle is closed. Gives lock_violation when
// another handle holds any of those bytes, or an exclusive flock lock.
dos_error dos_lock(dos_handle handle, std::int64_t offset, std::int64_t length);

// Whether another handle holds a lock on any of those bytes (as dos_lock
// counts them) that would keep a writer off, leaving none held: gives
// lock_violation when it does. Works on a handle open for reading only.
// (Windows cannot ask without locking: a shared lock is taken and let go.)
dos_error dos_test_lock(dos_handle handle, std::int64_t offset, std::int64_t length);

// Creates a new file with no name yet, open for reading and writing, in the
// directory that would hold `path`. Nothing appears under any name until
// dos_name_file; a handle closed before that, or a process that ends
// before it, kill or power cut included, leaves nothing behind (where the
// file system needs a hidden name for it meanwhile, the next creation in
// that directory removes what a dead run left). Gives the refusals
// dos_create_new would give for `path`, file_exists included when the name
// is taken already (dos_name_file tells it again at the end), and
// invalid_function where the file system can give a file its name only by
// replacing whatever has it (FAT: no hard links, no rename that keeps an
// existing name): the caller then makes the file under its name itself.
open_result dos_create_unnamed(std::string_view path);

// Gives an unnamed file its name `path` (the path it was created for).
// Never replaces: a name taken meanwhile gives file_exists and the file
// stays unnamed. The caller flushes the data first and the directory after.
dos_error dos_name_file(dos_handle handle, std::string_view path);

// Flushes the file's data to disk (fsync).
dos_error dos_flush(dos_handle handle);

// Flushes the directory that holds `path`, so that a new name is on disk.
dos_error dos_flush_directory_of(std::string_view path);

// Removes the file `path` and flushes its directory, so that the removal
// outlasts a power cut. A name already gone counts as removed; its
// directory is flushed all the same, as its removal may not be on disk.
dos_error dos_remove_lasting(std::string_view path);

// Cuts the file back (or lengthens it with zeros) to `length` bytes.
dos_error dos_set_length(dos_handle handle, std::int64_t length);

// Reserves `length` zero bytes from `offset` on, really allocated. Gives
// invalid_function where the file system cannot reserve space, and
// write_fault when the disk is full; the file's length may then have
// changed, and the caller restores it.
dos_error dos_reserve(dos_handle handle, std::int64_t offset, std::int64_t length);

// A stretch of a file that holds data, bytes [start, end).
struct data_extent {
  std::int64_t start = 0;
  std::int64_t end = 0;
  dos_error error = dos_error::none;
};

// The first stretch of data at or after `from` (SEEK_DATA, SEEK_HOLE),
// cut at `end`; an empty one at `end` when only a hole is left. A
// hole, never written or reserved unwritten, reads as zeros. Where the file
// system tells no holes, the rest of the file up to `end` is data. The
// position afterwards is not to be relied on.
data_extent dos_next_data(dos_handle handle, std::int64_t from, std::int64_t end);

// The reads that follow skip about the file: the host reads ahead nothing
// beyond what each asks (POSIX_FADV_RANDOM). A hint only; nothing refuses it.
void dos_expect_scattered_reads(dos_handle handle);
