// The operator's answers, as they stand in a console input record
// (dos/console.h): maximum, count, then the typed text.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace libinit {

inline constexpr std::string_view default_path = "ROUTINES.DAT";

// Folds a to z to upper case, as MS-DOS folds a typed path.
void fold_to_upper(std::span<std::uint8_t> text);

// After a line is read into `record`: folds its answer to upper case and
// puts a zero byte where its carriage return was.
void fold_answer(std::span<std::uint8_t> record);

// Yes is an answer that begins with Y (after the fold).
bool answer_is_yes(std::span<const std::uint8_t> record);

// The answer up to its zero byte, as MS-DOS takes a path (a typed zero
// ends it); no answer at all is the default path.
std::string_view answered_path(std::span<const std::uint8_t> record);

}  // namespace libinit
