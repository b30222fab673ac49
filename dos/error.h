// MS-DOS error numbers, as the programs see a refused file service.
//
// Host errors are mapped to these in one place (error_posix.cc) so that every
// program tells the same refusal by the same number.
#pragma once

#include <cstdint>
#include <string_view>

enum class dos_error : std::uint16_t {
  none = 0,
  invalid_function = 1,
  file_not_found = 2,
  path_not_found = 3,
  too_many_open_files = 4,
  access_denied = 5,
  invalid_handle = 6,
  write_fault = 29,
  read_fault = 30,
  general_failure = 31,
  lock_violation = 33,
  file_exists = 80,
};

// The layer's own reason for lock_violation, the same on every host.
inline constexpr std::string_view lock_violation_reason = "in use by another run";

// The layer's reason for a read that the end of the file cut short, and for
// a write that moved nothing and gave no host error: no failure of the host
// to name, and no earlier failure's reason may stand in for one.
inline constexpr std::string_view ended_early_reason = "the file ends before the bytes asked for";
inline constexpr std::string_view cut_short_reason = "write cut short";

// Maps a host errno to the number MS-DOS would give for the same refusal.
// ENOENT is file_not_found here; the path layer tells a missing directory
// (path_not_found) apart, since only it knows which part was missing.
dos_error dos_error_from_errno(int host_errno);
