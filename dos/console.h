// Console services: the MS-DOS console as the three programs use it.
//
// Output is written at once and in order, so a piped transcript is complete
// before the program waits for input or ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Message service: prints `message` up to, not including, its '$' sentinel.
// Every byte is written as it stands; a zero byte is printed like any other.
// A message without '$' is printed whole. The programs' fixed texts all go
// out through it, their line ends spelt out or made by crlf_message.h.
void dos_print_message(std::string_view message);

// Character service: prints one byte as it stands.
void dos_print_char(std::uint8_t c);

// Line-input record: byte 0 the maximum (characters allowed, the closing
// carriage return included), byte 1 the count typed, then the text and a
// carriage return (13).
inline constexpr std::size_t line_record_max = 0;
inline constexpr std::size_t line_record_count = 1;
inline constexpr std::size_t line_record_text = 2;
inline constexpr std::uint8_t carriage_return = 13;

enum class line_outcome : std::uint8_t {
  line,          // a line was read into the record
  end_of_input,  // standard input is exhausted or closed; the record is unchanged
  // Not from a terminal: the line holds more characters than the record
  // takes. Reading stopped at the first character past the limit, which is
  // consumed; the rest of the line is still unread. An answer is never cut
  // to fit, so the caller refuses it.
  too_long,
};

// Buffered line input into `record` (at least 2 bytes). Stores at most
// maximum - 1 characters, and never more than fit in `record` with the
// closing carriage return. Echoes each stored character and, at the end of
// the line, a carriage return alone. On a terminal, characters beyond the
// maximum are neither stored nor echoed, and the bell rings for each; from
// a pipe or a file, the first of them ends the input with too_long: the
// record then holds the characters that fit, with their count and a
// carriage return, and no closing carriage return is echoed.
// A maximum of 0 stores nothing and writes no carriage return.
line_outcome dos_read_buffered_line(std::span<std::uint8_t> record);

// The characters dos_read_buffered_line may store in `record`: maximum - 1,
// never more than fit with the closing carriage return.
std::size_t dos_line_capacity(std::span<const std::uint8_t> record);

// As dos_print_message, with the first "%d" or "%ld" of `message` replaced
// by `value` in signed decimal.
void dos_print_message_number(std::string_view message, std::int32_t value);

// One line of standard input up to the line feed, with no echo by the
// program. Carriage returns are dropped and the line feed is not kept; at
// most line.size() - 1 characters are stored, followed by a zero byte. A
// line with more characters gives too_long as soon as the first character
// past them arrives; the rest of the line is then left unread. On a
// terminal the line is typed through the console's own editing and echo,
// as for dos_read_buffered_line (characters beyond the room ring the bell),
// and Enter is echoed as CR LF.
struct plain_line {
  line_outcome outcome = line_outcome::end_of_input;
  // Characters read: those stored, and on too_long the one past them, so
  // that length > line.size() - 1 tells an over-long line too.
  std::size_t length = 0;
};
plain_line dos_read_plain_line(std::span<char> line);

// Writes every byte of `bytes` as it stands: no '$' sentinel, no CR LF, for
// text that Linux tools read with LF line ends.
void dos_write_bytes(std::string_view bytes);

// Whether the console services above but dos_write_bytes write anything
// (and echo answers). A run driven by options keeps its dialogue's code
// and leaves its transcript unwritten, telling its outcome in lines of its
// own through dos_write_bytes. Shown until told otherwise.
void dos_show_transcript(bool shown);
