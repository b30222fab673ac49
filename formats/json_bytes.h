// File bytes in JSON: a string whose code points are the bytes, 0 to 255
// each, so that every byte survives whatever it is. JSON libraries hold a
// string's text as UTF-8; these convert.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The UTF-8 text of the string whose code points are `bytes`.
std::string code_points_of(std::span<const std::uint8_t> bytes);

// The bytes of a string's UTF-8 text, when every code point is 0 to 255.
std::optional<std::vector<std::uint8_t>> bytes_of_code_points(std::string_view utf8);
