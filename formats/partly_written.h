// What a run that writes over zeros can have left when it is cut short:
// the test both records that undo such runs apply before they undo one.
#pragma once

#include <cstdint>
#include <span>

// Whether `now` is what a run making `whole` could have left: no longer,
// and each byte still zero or already the whole's (a cut may tear a write).
bool part_of(std::span<const std::uint8_t> now, std::span<const std::uint8_t> whole);
