// The test fake of the DOS services layer: a scripted console and in-memory
// files in which any file operation can be refused, cut short or made the
// point where the process dies, and which can tell every state a power cut
// at that point could leave on disk.
//
// Tests link the programs' logic against this instead of the POSIX layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dos/error.h"

namespace fake_dos {

// Thrown by dos_exit: the program ended with `code`.
struct exit_called {
  int code = 0;
};

// Thrown at an injected kill: the process stopped dead before the operation.
struct killed {};

// Thrown by dos_resume_breaks when a break was noted: the process ended by
// the signal.
struct ended_by_break {};

enum class op : std::uint8_t {
  open,
  open_for_reading,
  create_new,
  create_unnamed,
  name_file,
  remove,
  lock,
  test_lock,
  length,
  seek,
  read,
  read_at,
  find_data,
  write,
  close,
  flush,
  flush_directory,
  set_length,
  reserve,
};

enum class fault : std::uint8_t {
  refuse,          // the operation fails with the injected error
  short_transfer,  // a read or write moves half the bytes asked (others: as refuse)
  kill,            // the process dies before the operation
  interrupt,       // a break arrives just before the operation, which then goes on
};

struct op_record {
  op kind = op::open;
  std::int64_t count = 0;  // bytes asked for, or the offset or length given
  dos_error result = dos_error::none;
};

// Forgets every file, fault, byte of input and byte of output.
void reset();

// The bytes the console will deliver, in order; after them, end of input.
void set_input(std::string_view bytes);
// Whether input counts as a terminal (the console's own editing applies).
void set_terminal(bool terminal);
// Everything written to the console so far.
const std::string& output();
// Every line written to standard error so far.
const std::string& errors();

// Files added are on disk, as if flushed.
void add_file(std::string_view path, const std::vector<std::uint8_t>& bytes, bool read_only = false);
// A character device or pipe under that name: opens, reads nothing, takes
// every write.
void add_device(std::string_view path);
void add_directory(std::string_view path);
// Paths on `drive` ("C:\X", "C:X") name files under `folder`, as the
// environment's drive map does for the real layer; an unmapped drive is
// refused.
void map_drive(char drive, std::string_view folder);
// The file's bytes, or nothing when no such file exists.
std::optional<std::vector<std::uint8_t>> file(std::string_view path);
// Another run holds a lock on all of the file.
void hold_lock(std::string_view path);
// Another program writes `bytes` at `offset` of the file, as it now stands.
void change_file(std::string_view path, std::size_t offset, const std::vector<std::uint8_t>& bytes);

// The k-th file operation (counted from 0 since reset) meets `what`.
void inject(std::size_t k, fault what, dos_error error = dos_error::general_failure);
// The files together may hold at most `bytes`; writes beyond it are short.
void set_disk_limit(std::int64_t bytes);
// The file system tells as a hole every aligned run of `bytes` that holds
// only zeros, as one that keeps no zero blocks does (4096 until reset); 0:
// it tells no holes, and every file is data from end to end.
void set_hole_unit(std::size_t bytes);
// Whether dos_reserve can reserve space (a file system without it says so).
void set_reserve_supported(bool supported);

const std::vector<op_record>& trace();
std::size_t count_of(op kind);
std::size_t operation_count();
// The index in the trace of the n-th operation of `kind` (from 0), if any.
std::optional<std::size_t> nth(op kind, std::size_t n);
// Handles opened and not yet closed.
std::size_t open_handles();

// What a disk holds: every named file's bytes, and the directories.
struct disk_image {
  std::map<std::string, std::vector<std::uint8_t>> files;  // by normalised path
  std::set<std::string> directories;
  bool operator==(const disk_image&) const = default;
};

// The files as they stand now.
disk_image current_disk();
// The states a power cut now could leave: each change not yet flushed (a
// write, a length, a new or removed name) either reached the disk or did
// not. Given: all lost, all kept, and each one lost alone.
std::vector<disk_image> crash_states();
// Starts again from `image`, everything on disk, no handle open, no fault
// waiting and no break held; input and output as they were.
void load_disk(const disk_image& image);

}  // namespace fake_dos
