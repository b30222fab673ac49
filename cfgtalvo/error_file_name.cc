/*
 * Blanks the whole field first, then copies the name part and the extension over it, folding each
 * character, so every early return leaves the rest padded.
 */
#include "cfgtalvo/error_file_name.h"

#include <algorithm>

#include "cfgtalvo/answers.h"

namespace cfgtalvo {
namespace {

constexpr std::uint8_t blank = ' ';
constexpr std::uint8_t dot = '.';

}  // namespace

void pack_error_file_name(std::span<const std::uint8_t> answer,
                          std::span<std::uint8_t, error_message_file_size> field) {
  std::fill(field.begin(), field.end(), blank);
  std::size_t at = 0;
  std::size_t stored = 0;
  bool dot_seen = false;
  while (at < answer.size() && stored < file_name_part_size) {
    const std::uint8_t c = answer[at++];
    if (c == dot) {
      dot_seen = true;
      break;
    }
    field[stored++] = fold_letter(c);
  }
  if (!dot_seen) {
    // "abcdefgh.txt" arrives here with its dot unread at index 8; "abcdefghi.txt" has an i there
    // and loses its extension.
    if (at >= answer.size() || answer[at] != dot) return;
    ++at;
  }
  for (std::size_t e = 0; e < file_extension_size && at < answer.size(); ++e) {
    const std::uint8_t c = answer[at++];
    if (c == dot) return;
    field[file_name_part_size + e] = fold_letter(c);
  }
}

}  // namespace cfgtalvo
