/*
 * Prints numbers and counted strings on the console, nearly all of it one character at a time
 * through dos_print_char. The counted printers share counted_bytes, which bounds the count.
 */
#include "cfgtalvo/value_printing.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "dos/console.h"

namespace cfgtalvo {
namespace {

// The '$' ends a DOS message and is not printed.
constexpr std::string_view line_break = "\r\n$";

// The codes of a counted string, never past the end of `counted`.
std::span<const std::uint8_t> counted_bytes(std::span<const std::uint8_t> counted) {
  if (counted.empty()) return counted;
  // {9, 1} claims nine bytes but has one, so one is given.
  return counted.subspan(1, std::min<std::size_t>(counted[0], counted.size() - 1));
}

}  // namespace

void print_decimal(std::uint16_t number) {
  unsigned rest = number;
  bool printed = false;
  for (const unsigned divisor : {10000u, 1000u, 100u, 10u, 1u}) {
    const unsigned digit = rest / divisor;
    rest %= divisor;
    // Leading zeros are skipped, so 600 starts at the divisor 100. The divisor 1 is exempt, or 0
    // would print nothing.
    if (digit == 0 && !printed && divisor != 1) continue;
    dos_print_char(static_cast<std::uint8_t>('0' + digit));
    printed = true;
  }
}

void print_decimal_byte(std::uint8_t number) { print_decimal(number); }

void print_hex_byte(std::uint8_t number) {
  print_hex_digit(static_cast<std::uint8_t>(number >> 4));
  // print_hex_digit masks off the high bits, so the whole byte can be passed.
  print_hex_digit(number);
}

void print_hex_digit(std::uint8_t number) {
  const std::uint8_t digit = number & 0x0F;
  dos_print_char(static_cast<std::uint8_t>(digit < 10 ? '0' + digit : 'A' + digit - 10));
}

void print_counted(std::span<const std::uint8_t> counted) {
  // Printed singly because a '$' among the bytes would end a DOS message early.
  for (const std::uint8_t c : counted_bytes(counted)) dos_print_char(c);
}

void print_codes_decimal(std::span<const std::uint8_t> counted) {
  for (const std::uint8_t code : counted_bytes(counted)) {
    print_decimal_byte(code);
    dos_print_char(' ');
  }
}

void print_codes_hex(std::span<const std::uint8_t> counted) {
  for (const std::uint8_t code : counted_bytes(counted)) {
    print_hex_byte(code);
    dos_print_char(' ');
  }
}

void print_line_break() { dos_print_message(line_break); }

}  // namespace cfgtalvo
