// The error message file name as a DOS directory entry holds it: name part
// and extension, blank-padded, upper case, no dot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/config_block_layout.h"

namespace cfgtalvo {

// Packs a typed name into the 11 bytes of `field`, which are all that is
// written; nothing past the answer is read. Up to 8 name characters, a
// dot, up to 3 extension characters; whatever does not fit is dropped, and
// a name part longer than 8 characters drops the extension too. A second
// dot ends the extension where it stands.
void pack_error_file_name(std::span<const std::uint8_t> answer, std::span<std::uint8_t, error_message_file_size> field);

}  // namespace cfgtalvo
