// A settings file, in either form, read and applied to a block: reading
// never fails but by a refusal, every value applied is one an editor
// writes and then held, and no byte outside its setting changes.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "cfgtalvo/setting_values.h"
#include "cfgtalvo/settings_text.h"
#include "formats/config_settings.h"
#include "fuzz/fuzz_input.h"

using namespace cfgtalvo;

namespace {

using block_bytes = std::array<std::uint8_t, config_block_size>;

// The bytes a change may write: its field, and for the pathname the old
// text's end too.
bool may_change(const block_bytes& before, setting s, std::size_t i) {
  switch (s) {
    case setting::routine_file_path:
      return i >= routine_file_path_length_offset && i <= routine_file_path_text_offset + routine_file_path_text_limit;
    case setting::auto_execute:
      return i >= auto_execute_defined_offset && i < auto_execute_text_offset + auto_execute_record_max;
    case setting::clear_screen:
      return i >= clear_screen_length_offset && i < clear_screen_codes_offset + clear_screen_codes_size;
    default: {
      const field_bytes f = setting_bytes(before, s);
      return i >= f.at && i < f.at + f.size;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_input in{std::span(data, size)};
  block_bytes block{};
  const auto taken = in.bytes(config_block_size);
  std::copy(taken.begin(), taken.end(), block.begin());
  const settings_read read = read_settings(in.rest);
  FUZZ_CHECK(read.problem.empty() || read.changes.empty());
  for (const setting_change& c : read.changes) {
    if (!refusal_for(block, c).empty()) continue;
    const block_bytes before = block;
    apply_change(block, c);
    FUZZ_CHECK(!unwritable_value(block, c.which));
    FUZZ_CHECK(holds(block, c));
    for (std::size_t i = 0; i < block.size(); ++i) FUZZ_CHECK(block[i] == before[i] || may_change(before, c.which, i));
    // What --show prints of it is taken back as the same value.
    const judged_value again = judge_value(c.which, shown_value(block, c.which));
    FUZZ_CHECK(again.change.has_value());
    FUZZ_CHECK(holds(block, *again.change));
  }
  return 0;
}
