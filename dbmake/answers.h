// The operator's answer to "number of maps", as a count.
#pragma once

#include <cstdint>
#include <string_view>

namespace dbmake {

// Leading blanks (spaces only) are skipped, then an optional '-', then
// decimal digits that must run to the end of the answer. Anything else gives
// 0: an unusable answer. A value beyond the signed 32-bit range is held at
// its largest magnitude, so that it stays too many, or below 1.
std::int32_t parse_count(std::string_view answer);

}  // namespace dbmake
