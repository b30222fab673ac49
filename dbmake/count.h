// The operator's answer to "number of maps", as a count.
#pragma once

#include <cstdint>
#include <string_view>

// Leading blanks (spaces only) are skipped, then an optional '-', then
// decimal digits that must run to the end of the answer. Anything else, and
// a value beyond the signed 32-bit range, gives 0: an unusable answer.
std::int32_t parse_count(std::string_view answer);
