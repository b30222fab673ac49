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
  std::vector<std::uint8_t> bytes;
  bool read_only = false;
};

struct open_file {
  std::string path;
  std::int64_t position = 0;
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
  std::map<std::string, fake_file> files;  // by normalised, upper-cased path
  std::set<std::string> directories;       // likewise
  std::map<int, open_file> handles;
  int next_handle = 5;
  std::map<std::size_t, injected_fault> faults;
  std::optional<dos_error> open_refusal;
  std::optional<std::int64_t> disk_limit;
  bool reserve_supported = true;
  std::vector<op_record> trace;
};

fake_state& state();

}  // namespace fake_dos
