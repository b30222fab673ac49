// talvoinfo's output for a person: one "label: value" line a field,
// indented by nesting, appended to the output of the file being shown.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "formats/layout_problem.h"

namespace talvoinfo {

// "FILE: title", the file's name shown as cat -v shows it.
void text_begin_file(std::string_view file, std::string_view title);
void text_end_file();

// "label: shown"; a field with no label is not shown to a person.
void text_field(std::string_view label, std::string_view shown);
// Bytes as cat -v shows them.
std::string_view text_visible(std::span<const std::uint8_t> bytes);
// Codes in decimal, or in two-digit hexadecimal, with a blank between two.
std::string_view text_codes(std::span<const std::uint8_t> codes, bool hex);

void text_begin_object(std::string_view label);
// "label: count", then the items one line each, indented.
void text_begin_list(std::string_view label, std::int64_t count);
void text_begin_item(std::string_view line);
// An item that is its line alone, with nothing to end.
void text_item(std::string_view line);
// Ends an object, a list or an item.
void text_end();

// "label: block N: text" or "label: byte N: text".
void text_place(std::string_view label, const layout_problem& place);

}  // namespace talvoinfo
