/*
 * Appends indented text for one file at a time to the shared run.output.out. The begin calls
 * deepen run.output.depth and text_end takes one level back, so they must pair up. text_visible
 * and text_codes build their result in run.output.shown, which the caller then passes on to be
 * appended.
 */
#include "talvoinfo/text_writer.h"

#include <string>

#include "talvoinfo/state.h"

namespace talvoinfo {

namespace {

constexpr std::string_view hex_digits = "0123456789ABCDEF";

// Copied rather than filled: a fill is a call of its own for each of the
// thousands of group lines. Wider than anything talvoinfo nests.
constexpr std::string_view spaces = "                ";

// Two blanks a level; substr clamps at the 16 in `spaces`, so levels past 8 indent no further.
void indent() { run.output.out += spaces.substr(0, static_cast<std::size_t>(run.output.depth) * 2); }

void label_line(std::string_view label) {
  indent();
  run.output.out += label;
  run.output.out += ": ";
}

// The high bit is stripped first, then the rest is judged: 0x8A gives "M-", leaves 0x0A and ends
// as "M-^J". Newlines and tabs are escaped too, so a name cannot break its line.
void visible(std::string& out, std::uint8_t c) {
  if (c >= 0x80) {
    out += "M-";
    c = static_cast<std::uint8_t>(c - 0x80);
  }
  if (c < 0x20) {
    out += '^';
    out += static_cast<char>(c + 0x40);
  } else if (c == 0x7F) {
    out += "^?";
  } else {
    out += static_cast<char>(c);
  }
}

}  // namespace

void text_begin_file(std::string_view file, std::string_view title) {
  for (const char c : file) visible(run.output.out, static_cast<std::uint8_t>(c));
  run.output.out += ": ";
  run.output.out += title;
  run.output.out += '\n';
  // Set outright, not incremented, so each file starts at one level whatever came before.
  run.output.depth = 1;
}

void text_end_file() {
  run.output.out += '\n';
  run.output.depth = 0;
}

void text_field(std::string_view label, std::string_view shown) {
  if (label.empty()) return;
  label_line(label);
  run.output.out += shown;
  run.output.out += '\n';
}

// The view points into run.output.shown: the next text_visible or text_codes call overwrites it,
// so use or copy it first.
std::string_view text_visible(std::span<const std::uint8_t> bytes) {
  std::string& shown = run.output.shown;
  shown.clear();
  for (const std::uint8_t c : bytes) visible(shown, c);
  return shown;
}

std::string_view text_codes(std::span<const std::uint8_t> codes, bool hex) {
  std::string& shown = run.output.shown;
  shown.clear();
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const std::uint8_t c = codes[i];
    if (i != 0) shown += ' ';
    if (hex) {
      // High nibble first, so 0x0A gives "0A".
      shown += hex_digits[c >> 4];
      shown += hex_digits[c & 0xF];
    } else {
      shown += std::to_string(c);
    }
  }
  return shown;
}

void text_begin_object(std::string_view label) {
  indent();
  run.output.out += label;
  run.output.out += ":\n";
  ++run.output.depth;
}

void text_begin_list(std::string_view label, std::int64_t count) {
  label_line(label);
  run.output.out += std::to_string(count);
  run.output.out += '\n';
  ++run.output.depth;
}

void text_item(std::string_view line) {
  indent();
  run.output.out += line;
  run.output.out += '\n';
}

// Unlike text_item, needs a matching text_end.
void text_begin_item(std::string_view line) {
  text_item(line);
  ++run.output.depth;  // fields of an item are JSON's alone
}

void text_end() { --run.output.depth; }

void text_place(std::string_view label, const layout_problem& place) {
  label_line(label);
  run.output.out += place.place == problem_place::block ? "block " : "byte ";
  run.output.out += std::to_string(place.at);
  run.output.out += ": ";
  run.output.out += place.text;
  run.output.out += '\n';
}

}  // namespace talvoinfo
