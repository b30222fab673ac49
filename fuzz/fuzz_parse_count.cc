// parse_count against a model that reads the digits as text: no arithmetic
// that could wrap; a number past the 32-bit range is held at its largest.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dbmake/answers.h"
#include "fuzz/fuzz_input.h"

using namespace dbmake;

namespace {

struct model_count {
  bool usable = false;
  bool negative = false;
  std::int64_t magnitude = 0;
};

model_count model(std::string_view answer) {
  std::size_t at = answer.find_first_not_of(' ');
  if (at == std::string_view::npos) return {true, false, 0};
  model_count out;
  out.negative = answer[at] == '-';
  if (out.negative) ++at;
  std::string_view digits = answer.substr(at);
  if (digits.find_first_not_of("0123456789") != std::string_view::npos) return {};
  const std::size_t first = digits.find_first_not_of('0');
  digits = first == std::string_view::npos ? std::string_view{} : digits.substr(first);
  constexpr std::string_view largest = "2147483647";
  out.usable = true;
  if (digits.size() > largest.size() || (digits.size() == largest.size() && digits > largest)) digits = largest;
  for (const char c : digits) out.magnitude = out.magnitude * 10 + (c - '0');
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  const std::int32_t got = parse_count(answer);
  const model_count want = model(answer);
  if (!want.usable) {
    FUZZ_CHECK(got == 0);
  } else if (want.negative) {
    // Any count below 1 ends the run the same way.
    FUZZ_CHECK(got == -want.magnitude || got == 0);
  } else {
    FUZZ_CHECK(got == want.magnitude);
  }
  return 0;
}
