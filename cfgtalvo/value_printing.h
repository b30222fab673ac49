// The current values the dialogue shows beside a question, printed on the
// console as the questions print them.
#pragma once

#include <cstdint>
#include <span>

namespace cfgtalvo {

void print_decimal(std::uint16_t number);
void print_decimal_byte(std::uint8_t number);
void print_hex_byte(std::uint8_t number);
void print_hex_digit(std::uint8_t number);
// Counted strings: a count byte, then that many bytes; never read past the
// end of `counted`.
void print_counted(std::span<const std::uint8_t> counted);
void print_codes_decimal(std::span<const std::uint8_t> counted);
void print_codes_hex(std::span<const std::uint8_t> counted);
void print_line_break();

}  // namespace cfgtalvo
