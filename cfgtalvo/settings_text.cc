/*
 * Turns a configuration block into text in two forms, and text in either form into a list of
 * setting changes. Writing goes through all_settings and asks unwritable_value about each setting
 * before choosing between its value and its raw bytes. Reading picks the form by the first
 * character, then brings each entry to the bytes the name=value form would hold, so judge_value
 * applies the same checks to both. Accepted changes gather through add_change, and the first
 * problem ends the reading with no changes returned. The block itself is only read here.
 */
#include "cfgtalvo/settings_text.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "formats/config_settings.h"
#include "formats/json_bytes.h"
#include "formats/little_endian.h"

namespace cfgtalvo {
namespace {

using json = nlohmann::ordered_json;
using block_span = std::span<const std::uint8_t, config_block_size>;

constexpr std::string_view hex_digits = "0123456789ABCDEF";
constexpr std::string_view raw_key = "raw";

std::string as_text(std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

std::span<const std::uint8_t> value_bytes(block_span block, setting s) {
  const field_bytes field = setting_bytes(block, s);
  return std::span<const std::uint8_t>(block).subspan(field.at, field.size);
}

// "# name: 41 62 00 (bytes 27255 to 27257): why (byte 27256)", the last
// part when the byte that tells is not the first
std::string comment_line(const layout_problem& warning, std::size_t field_at, std::span<const std::uint8_t> bytes) {
  std::string line = "# " + std::string(warning.name) + ":";
  for (const std::uint8_t b : bytes) {
    line += ' ';
    // The high four bits come first, so 0x41 is written as 41.
    line += hex_digits[b >> 4];
    line += hex_digits[b & 0xF];
  }
  // Positions are told from the start of the file, not of the block. The last one is first + size
  // - 1: three bytes at 27255 end at 27257. warning.at below is compared on the same scale.
  const std::int64_t first = config_block_offset + static_cast<std::int64_t>(field_at);
  line += bytes.size() > 1 ? " (bytes " + std::to_string(first) + " to " +
                                 std::to_string(first + static_cast<std::int64_t>(bytes.size()) - 1) + ")"
                           : " (byte " + std::to_string(first) + ")";
  line += ": " + warning.text;
  if (warning.at != first) line += " (byte " + std::to_string(warning.at) + ")";
  line += "\n";
  return line;
}

// settings_json_line calls this only when unwritable_value finds no flaw, so the length and flag
// bytes are used here without a further check.
json json_value(block_span block, setting s) {
  const std::vector<std::uint8_t> shown = shown_value(block, s);
  switch (s) {
    case setting::partition_size:
      return get_u16(block, partition_size_offset);
    case setting::significant_digits:
      return block[significant_digits_offset];
    case setting::control_c_breaking:
      // Any nonzero byte counts as on.
      return block[control_c_breaking_offset] != 0;
    case setting::control_g_talk_through:
      return block[control_g_talk_through_offset] != 0;
    case setting::clear_screen: {
      // A zero length is shown as null, which text_of_member reads back as the empty text.
      if (block[clear_screen_length_offset] == 0) return nullptr;
      const auto codes =
          std::span<const std::uint8_t>(block).subspan(clear_screen_codes_offset, block[clear_screen_length_offset]);
      return std::vector<std::uint8_t>(codes.begin(), codes.end());
    }
    case setting::auto_execute:
      if (block[auto_execute_defined_offset] == 0) return nullptr;
      // Each byte becomes the character with that code point, since a JSON string cannot hold
      // arbitrary bytes: 0xE9 becomes U+00E9. string_member goes the other way.
      return code_points_of(shown);
    case setting::error_message_file:
      // The blank name is "." to --set; talvoinfo shows it empty.
      if (shown.size() == 1 && shown[0] == '.') return "";
      return code_points_of(shown);
    case setting::io_drive:
    case setting::error_message_drive:
    case setting::routine_file_path:
      return code_points_of(shown);
  }
  return nullptr;
}

// One of three outcomes: a problem, a member to leave alone, or text for judge_value. Empty text
// is a proper value, so test `problem` and `left_as_is` rather than `text`.
struct member_text {
  bool left_as_is = false;
  std::vector<std::uint8_t> text;
  std::string problem;
};

member_text string_member(const json& value, std::string_view expected) {
  if (!value.is_string()) return member_text{false, {}, "must be " + std::string(expected)};
  auto bytes = bytes_of_code_points(value.get_ref<const std::string&>());
  if (!bytes) return member_text{false, {}, "holds a character above code point 255, which no byte is"};
  return member_text{false, std::move(*bytes), {}};
}

member_text word(std::string_view text) { return member_text{false, {text.begin(), text.end()}, {}}; }

// A JSON member as the text the `name=value` form gives for it.
member_text text_of_member(setting s, const json& value) {
  // Only the presence of the "raw" key counts; its bytes are neither checked nor compared with the
  // block. {"raw": [99]} for io_drive therefore gives no change and no problem.
  if (value.is_object()) {
    if (value.contains(raw_key)) return member_text{true, {}, {}};
    return member_text{false, {}, "must be a value, or {\"raw\": [...]} to leave it as it is"};
  }
  switch (s) {
    case setting::partition_size:
    case setting::significant_digits:
      // This refuses -1 and 9.0. The permitted range is left to judge_value, which gets the number
      // as decimal text.
      if (!value.is_number_unsigned()) return member_text{false, {}, "must be a whole number"};
      return word(std::to_string(value.get<std::uint64_t>()));
    case setting::control_c_breaking:
    case setting::control_g_talk_through:
      if (!value.is_boolean()) return member_text{false, {}, "must be true or false"};
      return word(value.get<bool>() ? "on" : "off");
    case setting::clear_screen: {
      if (value.is_null()) return word("");
      const std::string_view problem = "must be null or an array of 1 to 6 codes 0 to 255";
      if (!value.is_array()) return member_text{false, {}, std::string(problem)};
      std::string codes;
      for (const json& code : value) {
        if (!code.is_number_unsigned()) return member_text{false, {}, std::string(problem)};
        if (!codes.empty()) codes += ',';
        // [27,255] becomes "27,255", the form a line would hold. A code such as 256 passes here
        // and is refused by judge_value, in the wording of the lines form.
        codes += std::to_string(code.get<std::uint64_t>());
      }
      return word(codes);
    }
    case setting::auto_execute:
      if (value.is_null()) return word("");
      return string_member(value, "a string, or null to delete it");
    case setting::error_message_file: {
      member_text name = string_member(value, "a string");
      // The reverse of json_value, which shows the blank name "." as an empty string. A name that
      // already has a problem is left untouched.
      if (name.problem.empty() && name.text.empty()) name.text.push_back('.');
      return name;
    }
    case setting::io_drive:
    case setting::error_message_drive:
      return string_member(value, "a string: a drive letter A to P, or *");
    case setting::routine_file_path:
      return string_member(value, "a string");
  }
  return member_text{false, {}, "unknown setting"};
}

// The changes start empty here, so those gathered before the problem are dropped and a refused
// text is never half applied.
settings_read refused(std::string where, std::string problem) {
  return settings_read{{}, std::move(where), std::move(problem)};
}

settings_read read_json(std::span<const std::uint8_t> text) {
  json document;
  try {
    document = json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {  // a parse error, or a number too large (out_of_range)
    std::string why = e.what();
    // The library's messages begin with a bracketed exception name; cutting through the first "] "
    // leaves the part a user can read.
    if (const auto after = why.find("] "); after != std::string::npos) why.erase(0, after + 2);
    return refused({}, "not valid JSON: " + why);
  }
  if (!document.is_object()) return refused({}, "not a JSON object of settings");
  settings_read read;
  // The ordered JSON type keeps members in the order of the text, so the changes come out in that
  // order too.
  for (const auto& [name, value] : document.items()) {
    const std::optional<setting> s = setting_named(name);
    if (!s) return refused({}, name + ": unknown setting");
    const member_text member = text_of_member(*s, value);
    if (!member.problem.empty()) return refused({}, name + ": " + member.problem);
    // The name has been looked up by now, so a raw object under an unknown name is still refused.
    if (member.left_as_is) continue;
    const judged_value judged = judge_value(*s, member.text);
    if (!judged.change) return refused({}, name + ": " + judged.problem);
    if (std::string twice = add_change(read.changes, *judged.change); !twice.empty())
      return refused({}, name + ": " + twice);
  }
  return read;
}

bool is_blank(std::uint8_t c) { return c == ' ' || c == '\t'; }

settings_read read_lines(std::span<const std::uint8_t> text) {
  settings_read read;
  std::size_t line_number = 0;
  for (std::size_t from = 0; from < text.size();) {
    ++line_number;
    const auto end = std::find(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), '\n');
    const auto line = text.subspan(from, static_cast<std::size_t>(end - text.begin()) - from);
    // Steps over the line feed as well. A last line without one leaves `from` one past the size,
    // which is why the loop tests with < and not for equality.
    from += line.size() + 1;
    const auto first = std::find_if_not(line.begin(), line.end(), is_blank);
    // Skipped lines still count towards line_number. A lone carriage return makes a blank line,
    // but one at the end of a value stays in it and reaches judge_value.
    if (first == line.end() || *first == '#' || (*first == '\r' && first + 1 == line.end())) continue;
    const std::string where = ":" + std::to_string(line_number);
    const auto equals = std::find(line.begin(), line.end(), '=');
    if (equals == line.end()) return refused(where, as_text(line) + ": not a name=value line");
    // The name is taken from the start of the line, not from `first`, so " io_drive=A" is looked
    // up with its blank and is unknown.
    const std::string name = as_text(line.first(static_cast<std::size_t>(equals - line.begin())));
    const std::optional<setting> s = setting_named(name);
    if (!s) return refused(where, as_text(line) + ": unknown setting");
    // Skips the name and the first '='; later ones belong to the value. For "clear_screen=" this
    // is offset 13 of 13, an empty value.
    const judged_value judged = judge_value(*s, line.subspan(name.size() + 1));
    if (!judged.change) return refused(where, as_text(line) + ": " + judged.problem);
    if (std::string twice = add_change(read.changes, *judged.change); !twice.empty())
      return refused(where, as_text(line) + ": " + twice);
  }
  return read;
}

}  // namespace

std::string settings_lines(block_span block) {
  std::string lines;
  const std::vector<layout_problem> warnings = config_warnings(block);
  for (const setting s : all_settings) {
    if (const auto flaw = unwritable_value(block, s)) {
      lines += comment_line(*flaw, setting_bytes(block, s).at, value_bytes(block, s));
    } else {
      lines += std::string(name_of(s)) + "=" + as_text(shown_value(block, s)) + "\n";
    }
    // The maximum length byte of the routine file path has no setting of its own, so a warning
    // about it is written as a `#` line straight after that path.
    for (const layout_problem& w : warnings)
      if (s == setting::routine_file_path && w.name == routine_file_path_max_name)
        lines += comment_line(w, routine_file_path_max_offset,
                              std::span<const std::uint8_t>(block).subspan(routine_file_path_max_offset, 1));
  }
  return lines;
}

std::string settings_json_line(block_span block) {
  json settings = json::object();
  for (const setting s : all_settings) {
    const std::string name(name_of(s));
    if (unwritable_value(block, s)) {
      const auto bytes = value_bytes(block, s);
      // The double braces make an object with one name and value, the shape text_of_member
      // recognises as a value to leave alone.
      settings[name] = json{{raw_key, std::vector<std::uint8_t>(bytes.begin(), bytes.end())}};
    } else {
      settings[name] = json_value(block, s);
    }
  }
  // -1 keeps the object on one line, and `true` escapes characters beyond ASCII, so the output is
  // plain ASCII whatever bytes the block holds.
  return settings.dump(-1, ' ', true) + "\n";
}

settings_read read_settings(std::span<const std::uint8_t> text) {
  // This only chooses the form; the reader gets the whole text, so line numbers and columns stay
  // true. Empty or blank text goes to read_lines and gives no changes and no problem.
  const auto first = std::find_if_not(text.begin(), text.end(),
                                      [](std::uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
  if (first != text.end() && (*first == '{' || *first == '[')) return read_json(text);
  return read_lines(text);
}

// Settings are compared by `which` alone, so repeating the same value is refused too. An empty
// result means the change was added; otherwise the list is as it was.
std::string add_change(std::vector<setting_change>& changes, const setting_change& change) {
  const bool given = std::any_of(changes.begin(), changes.end(),
                                 [&change](const setting_change& c) { return c.which == change.which; });
  if (given) return "given twice";
  changes.push_back(change);
  return {};
}

}  // namespace cfgtalvo
