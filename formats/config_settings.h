// The ten settings of the configuration block (formats/config_block_layout.h)
// by the names that scripts use, and which stored values no CFGTALVO editor
// could have written.
//
// Such a value is not a fault of the file (the interpreter may ship it, and
// CFGTALVO edits such a block all the same), but it is none that an
// operator chose through an editor, so it is shown as a warning and never
// carried from one executable to another. The values:
//   partition_size          0
//   io_drive,               a code other than 0..15 and 254
//   error_message_drive
//   significant_digits      0, or above 14
//   clear_screen            a length above 6
//   error_message_file      a byte the name editor never stores: a dot, a
//                           lower-case letter, CR, LF or a zero byte
//   routine_file_path       longer than its record's maximum allows or than
//                           the block holds, no zero byte after it, a CR, LF
//                           or zero byte in it, a lower-case letter
//   auto_execute            (when defined) longer than 254, empty (as one
//                           typed empty and not deleted leaves it, byte 103
//                           255), a CR, LF or zero byte in it, or no
//                           carriage return after it
// and, besides the ten, a pathname record maximum of 0 or above 148, with
// which an entry could end past the block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "formats/config_block_layout.h"
#include "formats/layout_problem.h"

enum class setting : std::uint8_t {
  partition_size,
  io_drive,
  routine_file_path,
  error_message_drive,
  error_message_file,
  clear_screen,
  auto_execute,
  control_c_breaking,
  control_g_talk_through,
  significant_digits,
};

inline constexpr std::size_t setting_count = 10;

// In the dialogue's order; indexed by `setting`.
inline constexpr std::array<std::string_view, setting_count> setting_names{
    "partition_size", "io_drive",     "routine_file_path",  "error_message_drive",    "error_message_file",
    "clear_screen",   "auto_execute", "control_c_breaking", "control_g_talk_through", "significant_digits",
};

inline constexpr std::array<setting, setting_count> all_settings{
    setting::partition_size,      setting::io_drive,           setting::routine_file_path,
    setting::error_message_drive, setting::error_message_file, setting::clear_screen,
    setting::auto_execute,        setting::control_c_breaking, setting::control_g_talk_through,
    setting::significant_digits,
};

inline constexpr std::string_view name_of(setting s) { return setting_names[static_cast<std::size_t>(s)]; }
std::optional<setting> setting_named(std::string_view name);

inline constexpr std::string_view routine_file_path_max_name = "routine_file_path_max";

// What CFGTALVO's editors write: the largest values and lengths.
inline constexpr std::uint8_t most_significant_digits = 14;
inline constexpr std::size_t most_auto_execute_characters = auto_execute_record_max - 1;

// The bytes that hold a setting's value in `block` (offset and size within
// it): the field, and for the counted ones their count, text and closing
// byte, never past the block.
struct field_bytes {
  std::size_t at = 0;
  std::size_t size = 0;
};
field_bytes setting_bytes(std::span<const std::uint8_t, config_block_size> block, setting s);

// Characters the routine-file pathname editor takes for this block: its
// record's maximum less one, the maximum held to the block.
std::size_t routine_file_path_capacity(std::span<const std::uint8_t, config_block_size> block);

// The one test of a stored value: a warning (named after the setting, at its
// byte offset in the executable) when no editor could have written it.
std::optional<layout_problem> unwritable_value(std::span<const std::uint8_t, config_block_size> block, setting s);

// Every warning of the block: the ten settings in order, then the pathname
// record's maximum.
std::vector<layout_problem> config_warnings(std::span<const std::uint8_t, config_block_size> block);
