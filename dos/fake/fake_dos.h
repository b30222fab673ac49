// The test fake of the DOS services layer: a scripted console and in-memory
// files in which any file operation can be refused, cut short or made the
// point where the process dies.
//
// Tests link the programs' logic against this instead of the POSIX layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

enum class op : std::uint8_t {
  open,
  create_new,
  open_or_create,
  length,
  seek,
  read,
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

void add_file(std::string_view path, std::vector<std::uint8_t> bytes, bool read_only = false);
void add_directory(std::string_view path);
// The file's bytes, or nothing when no such file exists.
std::optional<std::vector<std::uint8_t>> file(std::string_view path);

// The k-th file operation (counted from 0 since reset) meets `what`.
void inject(std::size_t k, fault what, dos_error error = dos_error::general_failure);
// Every open, create and open-or-create is refused with `error`.
void refuse_opens(dos_error error);
// The files together may hold at most `bytes`; writes beyond it are short.
void set_disk_limit(std::int64_t bytes);
// Whether dos_reserve can reserve space (a file system without it says so).
void set_reserve_supported(bool supported);

const std::vector<op_record>& trace();
std::size_t count_of(op kind);
std::size_t operation_count();
// Handles opened and not yet closed.
std::size_t open_handles();

}  // namespace fake_dos
