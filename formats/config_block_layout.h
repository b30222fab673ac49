// The layout of the interpreter's configuration block: 512 bytes at a fixed
// offset inside the interpreter executable. No other byte of the executable
// belongs to it.
//
// Layout (offsets within the block; 16-bit numbers little-endian; "not
// touched": CFGTALVO carries the byte through as it was):
//
//   0..4     not touched
//   5        io_drive                  drive code: 0..15 for A..P, 254 for '*'
//   6        clear_screen_length       codes in the clear screen string; 0: undefined
//   7..12    clear_screen_codes        the codes; only the first clear_screen_length count
//   13       significant_digits        1..14
//   14       not touched
//   15..17   version_tag               "5.4"; never written
//   18..24   not touched
//   25       control_g_talk_through    switch: 0 disabled, else enabled (CFGTALVO writes 1)
//   26..27   not touched
//   28..29   partition_size            bytes, 1..65535
//   30       error_message_drive       drive code
//   31       not touched
//   32..42   error_message_file        directory-entry form: name 32..39, extension
//                                      40..42, blank-padded, upper case, no dot
//   43..102  not touched
//   103      auto_execute_defined      0: no command; else defined. Also the maximum
//                                      byte (255) of a line-input record while typed
//   104      auto_execute_length       0..254
//   105..359 auto_execute_text         the command as typed, then a carriage return
//   360      not touched
//   361      control_c_breaking        switch
//   362      routine_file_path_max     maximum byte of the pathname's line-input
//                                      record; never written
//   363      routine_file_path_length  without the zero byte
//   364..    routine_file_path_text    upper case, then a zero byte; the rest of
//                                      the block after that zero is not touched
//
// Each field's offset within the block is named <field>_offset;
// config_block_offset is the block's own offset within the executable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::int32_t config_block_offset = 26892;
inline constexpr std::size_t config_block_size = 512;

inline constexpr std::size_t io_drive_offset = 5;
inline constexpr std::size_t clear_screen_length_offset = 6;
inline constexpr std::size_t clear_screen_codes_offset = 7;
inline constexpr std::size_t significant_digits_offset = 13;
inline constexpr std::size_t version_tag_offset = 15;
inline constexpr std::size_t control_g_talk_through_offset = 25;
inline constexpr std::size_t partition_size_offset = 28;
inline constexpr std::size_t error_message_drive_offset = 30;
inline constexpr std::size_t error_message_file_offset = 32;
inline constexpr std::size_t auto_execute_defined_offset = 103;
inline constexpr std::size_t auto_execute_length_offset = 104;
inline constexpr std::size_t auto_execute_text_offset = 105;
inline constexpr std::size_t control_c_breaking_offset = 361;
inline constexpr std::size_t routine_file_path_max_offset = 362;
inline constexpr std::size_t routine_file_path_length_offset = 363;
inline constexpr std::size_t routine_file_path_text_offset = 364;

inline constexpr std::size_t clear_screen_codes_size = 6;
inline constexpr std::size_t file_name_part_size = 8;
inline constexpr std::size_t file_extension_size = 3;
inline constexpr std::size_t error_message_file_size = file_name_part_size + file_extension_size;

// Drive codes: 0..last_drive for A..P, and drive_star for '*'.
inline constexpr std::uint8_t last_drive = 15;
inline constexpr std::uint8_t drive_star = 254;

// The version CFGTALVO edits, and shows in its banner.
inline constexpr std::string_view config_version = "5.4";

inline constexpr std::uint8_t auto_execute_record_max = 255;
// The pathname record's maximum byte before any block is read.
inline constexpr std::uint8_t initial_routine_file_path_max = 41;
// Keeps the pathname record, its zero byte included, inside the block.
inline constexpr std::uint8_t routine_file_path_max_limit =
    static_cast<std::uint8_t>(config_block_size - routine_file_path_max_offset - 2);
inline constexpr std::size_t routine_file_path_text_limit = routine_file_path_max_limit - 1;
