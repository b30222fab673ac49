// The fake layer's state, shared by its console, file and process parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dos/fake/fake_dos.h"

namespace fake_dos {

struct fake_file {
  std::vector<std::uint8_t> bytes;    // as the program sees them
  std::vector<std::uint8_t> durable;  // as they are on disk
  bool read_only = false;
  bool device = false;
  bool locked_elsewhere = false;
  std::uint64_t number = 0;
};

struct open_file {
  int inode = 0;
  std::int64_t position = 0;
  bool writable = true;
  std::int64_t lock_offset = -1;  // the range this handle locked, if any
  std::int64_t lock_length = 0;
};

// A change that has not reached the disk yet.
struct pending_change {
  enum class kind : std::uint8_t { data, length, link, unlink } what = kind::data;
  int inode = 0;
  std::int64_t offset = 0;  // data: where; length: the new length
  std::vector<std::uint8_t> bytes;
  std::string name;  // link, unlink
};

struct injected_fault {
  fault what = fault::refuse;
  dos_error error = dos_error::general_failure;
};

struct fake_state {
  std::string input;
  std::size_t input_at = 0;
  bool terminal = false;
  std::string output;
  std::string errors;
  std::string program = "program";
  dos_error last_error = dos_error::none;
  std::string last_reason;  // the layer's own reason for last_error, if any
  std::map<char, std::string> drives;
  std::string current_directory;  // normalised; empty for the top

  std::map<int, fake_file> inodes;
  int next_inode = 1;
  std::map<std::string, int> names;          // by normalised, upper-cased path
  std::map<std::string, std::string> links;  // symbolic links: name to target, as normalised
  std::uint64_t next_number = 1000;
  std::map<std::string, int> durable_names;  // the names on disk
  std::set<std::string> directories;         // likewise
  std::vector<pending_change> pending;

  std::map<int, open_file> handles;
  int next_handle = 5;
  std::map<std::size_t, injected_fault> faults;
  std::optional<std::int64_t> disk_limit;
  bool reserve_supported = true;
  bool unnamed_supported = true;
  bool numbers_last = true;
  std::size_t hole_unit = 4096;
  std::vector<op_record> trace;

  bool deferring_breaks = false;
  bool break_noted = false;
};

fake_state& state();

}  // namespace fake_dos
