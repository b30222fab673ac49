// Reading the file being looked at: never written, only read at absolute
// positions, each read one positioned read of the host's.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "dos/file.h"

namespace talvoinfo {

// Reads up to buffer.size() bytes from `offset` on, as many as the file
// holds there; nothing when a read is refused (the layer keeps the host's
// reason for dos_report_last_error).
std::optional<std::size_t> read_at(dos_handle file, std::int64_t offset, std::span<std::uint8_t> buffer);

// Whether another run holds a lock on the file that keeps writers off, as
// dbmake and cfgtalvo do while at work on it. Asking leaves no lock; a host
// that cannot tell is taken to say no.
bool held_by_another_run(dos_handle file);

}  // namespace talvoinfo
