// parse_char_code and the digit routines against a model that compares
// digit strings after their leading zeros.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "cfgtalvo/answers.h"
#include "fuzz/fuzz_input.h"

using namespace cfgtalvo;

namespace {

constexpr std::string_view decimal_digits = "0123456789";
constexpr std::string_view hex_digits = "0123456789ABCDEFabcdef";

// In hex_digits the lower-case letters follow the upper-case ones, at 16 to 21, so taking 6 off
// gives them the same values: 'a' is found at 16 and yields 10. Base 10 searches ten characters
// and never gets that far.
std::optional<unsigned> digit_of(char c, unsigned base) {
  const std::string_view set = base == 16 ? hex_digits : decimal_digits;
  const std::size_t at = set.find(c);
  if (at == std::string_view::npos) return std::nullopt;
  return static_cast<unsigned>(at < 16 ? at : at - 6);
}

// An empty result means the answer must be refused. A closing H in either case selects base 16 and
// is not itself a digit, so "H" alone is refused.
std::optional<unsigned> model(std::string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned base = 10;
  if (text.back() == 'H' || text.back() == 'h') {
    base = 16;
    text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
  }
  // This goes over the whole text before any zero is dropped, so the digit_of results dereferenced
  // below always hold a value.
  for (const char c : text)
    if (!digit_of(c, base)) return std::nullopt;
  const std::size_t first = text.find_first_not_of('0');
  const std::string_view digits = first == std::string_view::npos ? std::string_view{} : text.substr(first);
  // Bounding the length first keeps the sum small, at most 999 or FF hex. "0255" is cut to "255"
  // and passes, "256" falls to the check on 255, and "000" leaves no digits and gives 0.
  if (digits.size() > (base == 16 ? 2u : 3u)) return std::nullopt;
  unsigned value = 0;
  for (const char c : digits) value = value * base + *digit_of(c, base);
  if (value > 255) return std::nullopt;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the answer's length, so that reading past it shows.
  const std::vector<std::uint8_t> answer(data, data + size);
  const std::string_view text(reinterpret_cast<const char*>(answer.data()), answer.size());
  const code_answer got = parse_char_code(std::span<const std::uint8_t>(answer.data(), answer.size()));
  const std::optional<unsigned> want = model(text);
  if (want) {
    FUZZ_CHECK(got.outcome == answer::value && got.code == *want);
  } else {
    FUZZ_CHECK(got.outcome == answer::invalid);
  }
  for (const char c : text) {
    const auto decimal = decimal_digit_value(static_cast<std::uint8_t>(c));
    const auto hex = hex_digit_value(static_cast<std::uint8_t>(c));
    // Both must agree that there is a digit before either value is read.
    FUZZ_CHECK(decimal.has_value() == digit_of(c, 10).has_value() && (!decimal || *decimal == *digit_of(c, 10)));
    FUZZ_CHECK(hex.has_value() == digit_of(c, 16).has_value() && (!hex || *hex == *digit_of(c, 16)));
  }
  return 0;
}
