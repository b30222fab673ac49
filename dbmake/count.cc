#include "dbmake/count.h"

#include <limits>

std::int32_t parse_count(std::string_view answer) {
  std::size_t at = 0;
  while (at < answer.size() && answer[at] == ' ') ++at;
  const bool negative = at < answer.size() && answer[at] == '-';
  if (negative) ++at;
  std::int64_t value = 0;
  for (; at < answer.size() && answer[at] >= '0' && answer[at] <= '9'; ++at) {
    value = value * 10 + (answer[at] - '0');
    // MS-DOS let the digits wrap in 32 bits; we refuse the answer instead.
    if (value > std::numeric_limits<std::int32_t>::max()) return 0;
  }
  if (at != answer.size()) return 0;
  return static_cast<std::int32_t>(negative ? -value : value);
}
