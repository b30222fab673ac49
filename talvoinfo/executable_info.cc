/*
 * Shows an interpreter executable: its version tag, whether its configuration block is whole and
 * accepted, the settings in that block, then warnings and problems. show_executable first puts the
 * caller's bytes in run.shown_block, and the helpers read their fields from there by offset
 * instead of taking the block as an argument. They do no size checks of their own on fixed
 * offsets, so settings are decoded only from a whole block. The problems and the in-use flag
 * decide the outcome; warnings are only shown.
 */
#include "talvoinfo/executable_info.h"

#include <algorithm>
#include <string>
#include <vector>

#include "formats/config_check.h"
#include "formats/config_settings.h"
#include "formats/little_endian.h"
#include "talvoinfo/emit.h"
#include "talvoinfo/state.h"

namespace talvoinfo {

namespace {

constexpr std::uint8_t blank = ' ';

// As CFGTALVO shows a drive beside its question: the letter, or '*'.
void emit_drive(std::string_view key, std::string_view label, std::size_t field) {
  // Codes count from 0 for A, so 2 shows as C. The star code is tested first, and a code that is
  // neither star nor drive shows as null with its number.
  const std::uint8_t code = run.shown_block[field];
  if (code == drive_star)
    emit_word(key, label, "*");
  else if (code <= last_drive)
    emit_word(key, label, std::string(1, static_cast<char>('A' + code)));
  else
    emit_null(key, label, "code " + std::to_string(code) + ", no drive");
  // The empty label keeps the raw code to JSON, where it still tells which code a null drive had.
  emit_number(std::string(key) + "_code", "", code);
}

// Bytes `from` on, as many as the count byte before them says, never past the block.
std::span<const std::uint8_t> counted(std::size_t count_at, std::size_t limit) {
  // The smallest of three wins: the count byte, the field's own limit and the bytes left after the
  // count. With a count of 200 and a limit of 60, at most 60 bytes are shown.
  const std::size_t n = std::min<std::size_t>({run.shown_block[count_at], limit, config_block_size - count_at - 1});
  return run.shown_block.subspan(count_at + 1, n);
}

// The directory-entry form, NAME.EXT, blanks at the end of each part left out.
std::vector<std::uint8_t> error_file_name() {
  const auto field = run.shown_block.subspan(error_message_file_offset, error_message_file_size);
  const auto trimmed = [](std::span<const std::uint8_t> part) {
    // Only blanks at the end go; one inside a name stays, and a part of nothing but blanks becomes
    // empty.
    std::size_t n = part.size();
    while (n > 0 && part[n - 1] == blank) --n;
    return part.first(n);
  };
  const auto name = trimmed(field.first(file_name_part_size));
  const auto extension = trimmed(field.subspan(file_name_part_size));
  std::vector<std::uint8_t> shown(name.begin(), name.end());
  // The dot is written only before an extension: ERR and MSG give ERR.MSG, ERR alone gives ERR.
  if (!extension.empty()) {
    shown.push_back('.');
    shown.insert(shown.end(), extension.begin(), extension.end());
  }
  return shown;
}

void emit_settings() {
  emit_begin_object("settings", "settings");
  emit_number("partition_size", "partition size", get_u16(run.shown_block, partition_size_offset), "bytes");
  emit_drive("io_drive", "I/O drive", io_drive_offset);
  emit_bytes("routine_file_path", "routine-file pathname",
             counted(routine_file_path_length_offset, routine_file_path_text_limit));
  emit_drive("error_message_drive", "error message drive", error_message_drive_offset);
  emit_bytes("error_message_file", "error message file", error_file_name());
  if (run.shown_block[clear_screen_length_offset] == 0) {
    emit_null("clear_screen", "clear screen string", "undefined");
  } else {
    // The block size as limit never binds, as fewer bytes than that follow the count; only the
    // count and the block's end do.
    const auto codes = counted(clear_screen_length_offset, config_block_size);
    emit_codes("clear_screen", "clear screen string (decimal)", codes);
    // The empty key makes this second form of the same codes a person's only, so JSON holds them
    // once.
    emit_codes("", "clear screen string (hexadecimal)", codes, true);
  }
  // A flag apart from the length decides here, so a defined command of length 0 shows as empty,
  // not as undefined.
  if (run.shown_block[auto_execute_defined_offset] == 0)
    emit_null("auto_execute", "auto-execute command", "undefined");
  else
    emit_bytes("auto_execute", "auto-execute command", counted(auto_execute_length_offset, config_block_size));
  emit_flag("control_c_breaking", "Control-C breaking", run.shown_block[control_c_breaking_offset] != 0, "enabled",
            "disabled");
  emit_flag("control_g_talk_through", "Control-G talk-through", run.shown_block[control_g_talk_through_offset] != 0,
            "enabled", "disabled");
  emit_number("significant_digits", "significant digits", run.shown_block[significant_digits_offset]);
  emit_end_object();
}

}  // namespace

info_outcome show_executable(std::string_view path, std::int64_t length, std::span<const std::uint8_t> bytes,
                             bool in_use) {
  // Must come before the helpers run, since they all read this view.
  run.shown_block = bytes;
  const std::vector<layout_problem> problems = check_config_block(run.shown_block, length);
  emit_begin_file(path, "executable", "interpreter executable");
  emit_in_use(in_use);
  emit_number("length", "length", length, "bytes");
  emit_bytes("version_tag", "version tag", version_tag_of(run.shown_block));
  emit_flag("block_whole", "configuration block", run.shown_block.size() == config_block_size, "whole", "cut short");
  emit_flag("accepted", "cfgtalvo accepts it", config_block_accepted(run.shown_block), "yes", "no");
  std::vector<layout_problem> warnings;
  // This test guards both calls below: the settings' offsets could lie past the end of a shorter
  // block, and first<config_block_size>() requires that many bytes.
  if (run.shown_block.size() == config_block_size) {
    emit_settings();
    warnings = config_warnings(run.shown_block.first<config_block_size>());
  } else {
    emit_null("settings", "settings", "not shown: the block is cut short");
  }
  // No fault of the file: cfgtalvo edits such a block, but could not have
  // written these values, so the exit status stays as the problems make it.
  emit_warnings(warnings);
  emit_problems(problems, in_use);
  emit_end_file();
  return outcome_of(!problems.empty(), in_use);
}

}  // namespace talvoinfo
