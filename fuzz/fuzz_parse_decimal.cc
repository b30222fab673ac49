// parse_decimal on a line read through the console, against a model that
// compares digit strings; the refusal message comes exactly once per refusal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cfgtalvo/answers.h"
#include "dos/fake/fake_dos.h"
#include "fuzz/fuzz_input.h"

using namespace cfgtalvo;

namespace {

constexpr std::string_view refusal = "\r\nInvalid partition size";

// As it stands by default this is a refusal, which is what the empty returns in model give.
struct model_number {
  bool valid = false;
  unsigned value = 0;
};

// The limit applies to the text as typed, leading zeros included: "007" under a limit of 2 is
// refused. An empty line passes every test and counts as 0.
model_number model(std::string_view text, std::uint8_t limit) {
  if (text.size() > limit) return {};
  if (text.find_first_not_of("0123456789") != std::string_view::npos) return {};
  const std::size_t first = text.find_first_not_of('0');
  const std::string_view digits = first == std::string_view::npos ? std::string_view{} : text.substr(first);
  constexpr std::string_view largest = "65535";
  // Text order matches number order only between strings of equal length, so length is compared
  // first: "9" is accepted although it sorts after "65535", and "65536" is refused.
  if (digits.size() > largest.size() || (digits.size() == largest.size() && digits > largest)) return {};
  unsigned value = 0;
  for (const char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
  return {true, value};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_input in{{data, size}};
  const std::uint8_t limit = in.byte();
  fake_dos::reset();
  fake_dos::set_input(in.text());
  reset_answer_buffer();
  if (read_answer_line() == input::ended) return 0;  // no line at all: nothing to judge
  const auto typed = answer_text();
  FUZZ_CHECK(typed.size() < answer_max);
  // Copied before parse_decimal runs, so the model judges the line as it was read.
  const std::string text(typed.begin(), typed.end());
  // Marks where the output stood, so that only what parse_decimal adds is compared.
  const std::size_t printed_before = fake_dos::output().size();
  const number_answer got = parse_decimal(limit);
  const std::string_view printed = std::string_view(fake_dos::output()).substr(printed_before);
  const model_number want = model(text, limit);
  if (want.valid) {
    FUZZ_CHECK(got.outcome == answer::value && got.number == want.value);
    FUZZ_CHECK(printed.empty());
  } else {
    FUZZ_CHECK(got.outcome == answer::invalid);
    FUZZ_CHECK(printed == refusal);
  }
  return 0;
}
