// The error message file name packing against a model that splits the
// answer at its dots; guard bytes around the field show any write beyond it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cfgtalvo/error_file_name.h"
#include "fuzz/fuzz_input.h"

using namespace cfgtalvo;

namespace {

constexpr std::size_t field_size = file_name_part_size + file_extension_size;
constexpr std::size_t guard_size = 16;
constexpr std::uint8_t guard = 0xA5;

char folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Name up to the first dot, extension up to the next; a name part longer
// than the field's drops the extension.
std::string model(std::string_view answer) {
  std::string field(field_size, ' ');
  const std::size_t dot = answer.find('.');
  const std::string_view name = answer.substr(0, dot);
  for (std::size_t i = 0; i < std::min(name.size(), file_name_part_size); ++i) field[i] = folded(name[i]);
  if (dot == std::string_view::npos || name.size() > file_name_part_size) return field;
  std::string_view extension = answer.substr(dot + 1);
  extension = extension.substr(0, extension.find('.'));
  for (std::size_t i = 0; i < std::min(extension.size(), file_extension_size); ++i)
    field[file_name_part_size + i] = folded(extension[i]);
  return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> answer(data, data + size);
  std::array<std::uint8_t, guard_size + field_size + guard_size> guarded{};
  guarded.fill(guard);
  pack_error_file_name(answer, std::span<std::uint8_t, field_size>(guarded.data() + guard_size, field_size));
  FUZZ_CHECK(std::all_of(guarded.begin(), guarded.begin() + guard_size, [](std::uint8_t b) { return b == guard; }));
  FUZZ_CHECK(std::all_of(guarded.end() - guard_size, guarded.end(), [](std::uint8_t b) { return b == guard; }));
  const std::string got(guarded.begin() + guard_size, guarded.end() - guard_size);
  FUZZ_CHECK(got == model(std::string_view(reinterpret_cast<const char*>(data), size)));
  return 0;
}
