// Byte-exact comparison of transcripts and files, with a readable account of
// the first difference.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The bytes written out with C escapes (\r, \n, \a, \0, \xHH), for messages.
std::string escaped(std::string_view bytes);

// Passes when `actual` equals `expected` byte for byte; otherwise says where
// they first differ and shows both around that place.
::testing::AssertionResult same_bytes(std::string_view expected, std::string_view actual);
::testing::AssertionResult same_bytes(const std::vector<std::uint8_t>& expected,
                                      const std::vector<std::uint8_t>& actual);

std::string as_string(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> as_bytes(std::string_view text);
