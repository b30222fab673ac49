// A scratch directory for one test, removed with everything in it afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/posix/large_file_posix.h"  // the tests call the host on 2 GiB files too

struct scratch_dir {
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  std::string path;  // absolute
  std::string operator/(std::string_view name) const { return path + "/" + std::string(name); }
};

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::optional<std::vector<std::uint8_t>> read_file(const std::string& path);
