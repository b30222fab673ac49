// A file that could not be looked at: its reason on standard error, one
// line, and with --json an object that says so.
#pragma once

#include <cstdint>
#include <string_view>

#include "talvoinfo/info_outcome.h"

namespace talvoinfo {

// The program's own reason.
info_outcome refuse_file(std::string_view path, std::string_view reason);

// The host's reason for the refusal just made.
info_outcome unreadable(std::string_view path);

// A read from byte `offset` on was refused (`refused`), or found the file
// ending there, short of the length it had when it was opened.
info_outcome unreadable_at(std::string_view path, std::int64_t offset, bool refused);

}  // namespace talvoinfo
