/*
 * Checks the printers by the exact bytes that reach the fake console. Output gathers there until
 * fake_dos::reset, so each case resets first, and several calls after one reset are compared as
 * one string.
 */
#include "cfgtalvo/value_printing.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "dos/fake/fake_dos.h"
#include "tests/support/byte_compare.h"

using namespace cfgtalvo;

namespace {

TEST(printers, numbers) {
  // Covers zero, zeros inside and at the end of a number, and the largest 16-bit value.
  const struct {
    std::uint16_t number;
    std::string_view shown;
  } decimals[] = {{0, "0"},         {7, "7"},         {10, "10"},       {600, "600"},
                  {10000, "10000"}, {10001, "10001"}, {65535, "65535"}, {32768, "32768"}};
  for (const auto& c : decimals) {
    fake_dos::reset();
    print_decimal(c.number);
    EXPECT_TRUE(same_bytes(c.shown, fake_dos::output()));
  }
  const struct {
    std::uint8_t number;
    std::string_view shown;
  } hexes[] = {{0, "00"}, {10, "0A"}, {27, "1B"}, {160, "A0"}, {255, "FF"}};
  for (const auto& c : hexes) {
    fake_dos::reset();
    print_hex_byte(c.number);
    EXPECT_TRUE(same_bytes(c.shown, fake_dos::output()));
  }
  fake_dos::reset();
  print_decimal_byte(255);
  // Only the low four bits count, so 0x3C adds just "C" to the "255" before it.
  print_hex_digit(0x3C);
  EXPECT_TRUE(same_bytes("255C", fake_dos::output()));
}

TEST(printers, counted_strings) {
  // Every code is followed by a blank, the last one included. {0, 65} prints nothing, as its count
  // is zero.
  const struct {
    std::vector<std::uint8_t> counted;
    std::string_view decimal;
    std::string_view hex;
  } cases[] = {
      {{4, 27, 91, 50, 74}, "27 91 50 74 ", "1B 5B 32 4A "},
      {{2, 0, 255}, "0 255 ", "00 FF "},
      {{0, 65}, "", ""},
      {{}, "", ""},
      // A count beyond the bytes there stops at the last one.
      {{9, 1}, "1 ", "01 "},
  };
  for (const auto& c : cases) {
    fake_dos::reset();
    print_codes_decimal(c.counted);
    EXPECT_TRUE(same_bytes(c.decimal, fake_dos::output()));
    fake_dos::reset();
    print_codes_hex(c.counted);
    EXPECT_TRUE(same_bytes(c.hex, fake_dos::output()));
  }

  fake_dos::reset();
  // The count of 6 takes in the '$' and the carriage return, which are printed like other
  // characters, and leaves out both z's.
  print_counted(std::vector<std::uint8_t>{6, 'a', 'b', '$', 'c', 'd', '\r', 'z', 'z'});
  EXPECT_TRUE(same_bytes("ab$cd\r", fake_dos::output()));
  fake_dos::reset();
  // The three calls share one output: nothing for count 0, "ab" for a count of 5 with two bytes
  // there, then the line break without its '$'.
  print_counted(std::vector<std::uint8_t>{0, 'a', 'b'});
  print_counted(std::vector<std::uint8_t>{5, 'a', 'b'});
  print_line_break();
  EXPECT_TRUE(same_bytes("ab\r\n", fake_dos::output()));
}

}  // namespace
