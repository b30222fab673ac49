// Shows an interpreter executable's configuration block: its version tag,
// whether CFGTALVO would edit it, every setting as CFGTALVO shows it, and a
// warning for each stored value no editor could have written
// (formats/config_settings.h).
// Takes the 512 bytes of the block; nothing else of the file is read but
// the first 3 KiB that tell its kind.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "talvoinfo/info_outcome.h"

namespace talvoinfo {

// `block`: the bytes of the block the file holds, none to 512. `in_use`:
// another run holds the file's lock.
info_outcome show_executable(std::string_view path, std::int64_t length, std::span<const std::uint8_t> block,
                             bool in_use);

}  // namespace talvoinfo
