// The interpreter's configuration block: 512 bytes at a fixed offset inside
// the interpreter executable, read whole into the config buffer, edited there
// and written back whole over the same bytes. No other byte of the executable
// is read or written.
//
// Layout (offsets within the block; 16-bit numbers little-endian):
//
//   0..4     not touched
//   5        io_drive                  drive code: 0..15 for A..P, 254 for '*'
//   6        clear_screen_length       codes in the clear screen string; 0: undefined
//   7..12    clear_screen_codes        the codes; only the first clear_screen_length count
//   13       significant_digits        1..14
//   14       not touched
//   15..17   version_tag               "5.4"; never written
//   18..24   not touched
//   25       control_g_talk_through    switch: 0 disabled, else enabled (we write 1)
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
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

inline constexpr std::int32_t config_block_offset = 26892;
inline constexpr std::size_t config_block_size = 512;

inline constexpr std::size_t io_drive = 5;
inline constexpr std::size_t clear_screen_length = 6;
inline constexpr std::size_t clear_screen_codes = 7;
inline constexpr std::size_t significant_digits = 13;
inline constexpr std::size_t version_tag = 15;
inline constexpr std::size_t control_g_talk_through = 25;
inline constexpr std::size_t partition_size = 28;
inline constexpr std::size_t error_message_drive = 30;
inline constexpr std::size_t error_message_file = 32;
inline constexpr std::size_t auto_execute_defined = 103;
inline constexpr std::size_t auto_execute_length = 104;
inline constexpr std::size_t auto_execute_text = 105;
inline constexpr std::size_t control_c_breaking = 361;
inline constexpr std::size_t routine_file_path_max = 362;
inline constexpr std::size_t routine_file_path_length = 363;
inline constexpr std::size_t routine_file_path_text = 364;

inline constexpr std::size_t clear_screen_codes_size = 6;
inline constexpr std::size_t error_message_file_size = 11;

// The version this program edits, and shows in its banner.
inline constexpr std::string_view config_version = "5.4";

inline constexpr std::uint8_t auto_execute_record_max = 255;
// The pathname record's maximum byte before any block is read.
inline constexpr std::uint8_t initial_routine_file_path_max = 41;
// Keeps the pathname record, its zero byte included, inside the block.
inline constexpr std::uint8_t routine_file_path_max_limit =
    static_cast<std::uint8_t>(config_block_size - routine_file_path_max - 2);
inline constexpr std::size_t routine_file_path_text_limit = routine_file_path_max_limit - 1;

enum class block_outcome : std::uint8_t { success, failure };

// The one in-memory copy of the block.
std::span<std::uint8_t, config_block_size> config_buffer();

// Config buffer all zero but routine_file_path_max = 41, no executable open.
void reset_config_block();

// Opens the existing executable for reading and writing and locks the
// block's bytes against other runs; it stays open, and locked, to the end.
block_outcome open_executable(std::string_view path);
// Lets go of an executable whose block could not be read.
void close_executable();

block_outcome seek_config_block();
// One 512-byte transfer into the config buffer. Bytes not delivered keep
// their earlier contents.
block_outcome read_config_block();
enum class save_outcome : std::uint8_t {
  saved,              // the whole block is on disk
  not_saved,          // the executable is as it was
  changed_meanwhile,  // another program changed the block since it was read; nothing written
  not_put_back,       // a write failed part-way and the block as read could not be put back
};

// The block is read again first and must still be as it was read; then one
// 512-byte transfer from the config buffer and a flush to disk. A write or
// flush that fails puts the block as read back.
save_outcome write_config_block();

// The whole block was delivered and its version_tag is "5.4". A block the
// executable cuts short is never edited: saving it would lengthen the file.
bool config_block_compatible();

std::uint16_t stored_partition_size();
void store_partition_size(std::uint16_t value);
