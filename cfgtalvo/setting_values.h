// The settings as a script names them: `name=value`, the value judged by
// the same rules and limits as the setting's editor in the dialogue, and
// stored as that editor stores it.
//
// Value forms (what `--show` prints and `--set` takes):
//   partition_size          1 to 65535, at most 5 digits
//   io_drive,               A to P (either case) or *
//   error_message_drive
//   routine_file_path       the text, folded to upper case; empty allowed
//   error_message_file      NAME.EXT: up to 8 characters, a dot, up to 3,
//                           folded; "." is the blank name
//   clear_screen            1 to 6 codes separated by commas, each as its
//                           editor takes it (27 or 1BH); empty: undefined
//   auto_execute            up to 254 characters as typed; empty: deleted
//   control_c_breaking,     on or off (yes/no, true/false, 1/0)
//   control_g_talk_through
//   significant_digits      1 to 14, at most 2 digits
// No value may hold a carriage return, a line feed or a zero byte.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/config_block_layout.h"
#include "formats/config_settings.h"

namespace cfgtalvo {

// One accepted value, in the form its field stores.
struct setting_change {
  setting which = setting::partition_size;
  std::uint16_t number = 0;         // a size, drive code, digit count, or 1/0 for a switch
  std::vector<std::uint8_t> bytes;  // a text (folded where its editor folds), the 11 name bytes, or the codes
};

struct judged_value {
  std::optional<setting_change> change;
  std::string problem;  // why it was refused, when it was
};

// Judges `value` for `which` without any block: what the command line can tell.
judged_value judge_value(setting which, std::span<const std::uint8_t> value);

// What only the executable's block can tell: the pathname longer than this
// block's record takes. Empty when the change fits.
std::string refusal_for(std::span<const std::uint8_t, config_block_size> block, const setting_change& change);

// The block holds this value already, as an editor would have left it.
bool holds(std::span<const std::uint8_t, config_block_size> block, const setting_change& change);

// Stores the change as the setting's editor does, byte for byte.
void apply_change(std::span<std::uint8_t, config_block_size> block, const setting_change& change);

// The stored value in the form judge_value takes back; only for a value
// that unwritable_value does not flag.
std::vector<std::uint8_t> shown_value(std::span<const std::uint8_t, config_block_size> block, setting which);

}  // namespace cfgtalvo
