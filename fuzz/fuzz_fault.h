// The one file operation a whole-run target may fail or kill, read from its
// input as the flags byte's low two bits (0: none), a point and an error.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dos/fake/fake_dos.h"
#include "fuzz/fuzz_input.h"

struct fuzz_fault {
  unsigned kind = 0;  // 0 none, 1 refuse, 2 cut short, 3 kill
  std::size_t at = 0;
  dos_error error = dos_error::general_failure;
};

// Takes the point and the error from the front of `in`, after `flags`.
inline fuzz_fault read_fault(std::uint8_t flags, fuzz_input& in) {
  static constexpr std::array<dos_error, 4> errors{dos_error::general_failure, dos_error::write_fault,
                                                   dos_error::access_denied, dos_error::too_many_open_files};
  fuzz_fault f;
  f.kind = flags & 3u;
  f.at = in.byte();
  f.error = errors[in.byte() % errors.size()];
  return f;
}

inline void inject(const fuzz_fault& f) {
  if (f.kind == 0) return;
  fake_dos::inject(f.at,
                   f.kind == 1   ? fake_dos::fault::refuse
                   : f.kind == 2 ? fake_dos::fault::short_transfer
                                 : fake_dos::fault::kill,
                   f.error);
}
