#include "dbmake/answers.h"

#include <algorithm>
#include <limits>

namespace dbmake {

std::int32_t parse_count(std::string_view answer) {
  std::size_t at = 0;
  while (at < answer.size() && answer[at] == ' ') ++at;
  const bool negative = at < answer.size() && answer[at] == '-';
  if (negative) ++at;
  std::int64_t value = 0;
  for (; at < answer.size() && answer[at] >= '0' && answer[at] <= '9'; ++at) {
    // MS-DOS let the digits wrap in 32 bits; we hold them at the largest
    // count, which the run then refuses as more maps than fit.
    value = std::min<std::int64_t>(value * 10 + (answer[at] - '0'), std::numeric_limits<std::int32_t>::max());
  }
  if (at != answer.size()) return 0;
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace dbmake
