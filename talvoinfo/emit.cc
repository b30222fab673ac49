#include "talvoinfo/emit.h"

#include <string>
#include <vector>

#include "dos/console.h"

namespace {

constexpr std::string_view hex_digits = "0123456789ABCDEF";
constexpr std::size_t flush_at = 64 * 1024;

output_form form = output_form::text;
std::string out;
int depth = 0;                     // text: indentation
std::vector<bool> first_in_level;  // json: no comma before the first member

void flush() {
  dos_write_bytes(out);
  out.clear();
}

void indent() { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

void json_separator() {
  if (!first_in_level.empty()) {
    if (!first_in_level.back()) out += ',';
    first_in_level.back() = false;
  }
}

void json_string(std::string_view text) {
  out += '"';
  for (const char ch : text) {
    const auto c = static_cast<std::uint8_t>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c >= 0x7F) {
      out += "\\u00";
      out += hex_digits[c >> 4];
      out += hex_digits[c & 0xF];
    } else {
      out += ch;
    }
  }
  out += '"';
}

void json_key(std::string_view key) {
  json_separator();
  json_string(key);
  out += ':';
}

void text_label(std::string_view label) {
  indent();
  out += label;
  out += ": ";
}

void visible(std::uint8_t c) {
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

std::string tenths_text(std::int64_t tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10); }

std::string place_of(const layout_problem& p) {
  return (p.place == problem_place::block ? "block " : "byte ") + std::to_string(p.at);
}

}  // namespace

void emit_start(output_form chosen) {
  form = chosen;
  out.clear();
  depth = 0;
  first_in_level.clear();
}

void emit_begin_file(std::string_view file, std::string_view kind, std::string_view title) {
  if (form == output_form::json) {
    out += '{';
    first_in_level.assign(1, true);
    json_key("file");
    json_string(file);
    json_key("kind");
    if (kind.empty())
      out += "null";
    else
      json_string(kind);
    return;
  }
  for (const char c : file) visible(static_cast<std::uint8_t>(c));
  out += ": ";
  out += title;
  out += '\n';
  depth = 1;
}

void emit_end_file() {
  if (form == output_form::json) {
    out += "}\n";
    first_in_level.clear();
  } else {
    out += '\n';
    depth = 0;
  }
  flush();
}

void emit_number(std::string_view key, std::string_view label, std::int64_t value, std::string_view unit) {
  if (form == output_form::json) {
    if (key.empty()) return;
    json_key(key);
    out += std::to_string(value);
    return;
  }
  if (label.empty()) return;
  text_label(label);
  out += std::to_string(value);
  if (!unit.empty()) {
    out += ' ';
    out += unit;
  }
  out += '\n';
}

void emit_tenths(std::string_view key, std::string_view label, std::int64_t tenths, std::string_view unit) {
  if (form == output_form::json) {
    json_key(key);
    out += tenths_text(tenths);
    return;
  }
  if (label.empty()) return;
  text_label(label);
  out += tenths_text(tenths);
  out += unit;
  out += '\n';
}

void emit_bytes(std::string_view key, std::string_view label, std::span<const std::uint8_t> bytes) {
  if (form == output_form::json) {
    if (key.empty()) return;
    json_key(key);
    json_string(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return;
  }
  if (label.empty()) return;
  text_label(label);
  for (const std::uint8_t c : bytes) visible(c);
  out += '\n';
}

void emit_word(std::string_view key, std::string_view label, std::string_view word) {
  emit_bytes(key, label, std::span(reinterpret_cast<const std::uint8_t*>(word.data()), word.size()));
}

void emit_flag(std::string_view key, std::string_view label, bool value, std::string_view yes, std::string_view no) {
  if (form == output_form::json) {
    json_key(key);
    out += value ? "true" : "false";
    return;
  }
  if (label.empty()) return;
  text_label(label);
  out += value ? yes : no;
  out += '\n';
}

void emit_null(std::string_view key, std::string_view label, std::string_view shown) {
  if (form == output_form::json) {
    json_key(key);
    out += "null";
    return;
  }
  if (label.empty()) return;
  text_label(label);
  out += shown;
  out += '\n';
}

void emit_codes(std::string_view key, std::string_view label, std::span<const std::uint8_t> codes, bool hex) {
  if (form == output_form::json) {
    if (key.empty()) return;
    json_key(key);
    out += '[';
    for (std::size_t i = 0; i < codes.size(); ++i) {
      if (i != 0) out += ',';
      out += std::to_string(codes[i]);
    }
    out += ']';
    return;
  }
  if (label.empty()) return;
  text_label(label);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const std::uint8_t c = codes[i];
    if (i != 0) out += ' ';
    if (hex) {
      out += hex_digits[c >> 4];
      out += hex_digits[c & 0xF];
    } else {
      out += std::to_string(c);
    }
  }
  out += '\n';
}

void emit_begin_object(std::string_view key, std::string_view label) {
  if (form == output_form::json) {
    json_key(key);
    out += '{';
    first_in_level.push_back(true);
    return;
  }
  indent();
  out += label;
  out += ":\n";
  ++depth;
}

void emit_end_object() {
  if (form == output_form::json) {
    out += '}';
    first_in_level.pop_back();
    return;
  }
  --depth;
}

void emit_begin_list(std::string_view key, std::string_view label, std::int64_t count) {
  if (form == output_form::json) {
    json_key(key);
    out += '[';
    first_in_level.push_back(true);
    return;
  }
  text_label(label);
  out += std::to_string(count);
  out += '\n';
  ++depth;
}

void emit_begin_item(std::string_view line) {
  if (form == output_form::json) {
    json_separator();
    out += '{';
    first_in_level.push_back(true);
    return;
  }
  indent();
  out += line;
  out += '\n';
  ++depth;  // fields of an item are JSON's alone
}

void emit_end_item() { emit_end_object(); }

void emit_end_list() {
  if (form == output_form::json) {
    out += ']';
    first_in_level.pop_back();
    if (out.size() >= flush_at) flush();
    return;
  }
  --depth;
  if (out.size() >= flush_at) flush();
}

void emit_problems(std::span<const layout_problem> problems) {
  if (form == output_form::json) {
    json_key("problems");
    out += '[';
    first_in_level.push_back(true);
    for (const layout_problem& p : problems) {
      json_separator();
      out += '{';
      first_in_level.push_back(true);
      json_key("name");
      json_string(p.name);
      json_key(p.place == problem_place::block ? "block" : "byte");
      out += std::to_string(p.at);
      json_key("text");
      json_string(p.text);
      out += '}';
      first_in_level.pop_back();
      if (out.size() >= flush_at) flush();
    }
    out += ']';
    first_in_level.pop_back();
    json_key("sound");
    out += problems.empty() ? "true" : "false";
    return;
  }
  if (problems.empty()) {
    text_label("problems");
    out += "none\n";
  }
  for (const layout_problem& p : problems) {
    text_label("problem");
    out += place_of(p);
    out += ": ";
    out += p.text;
    out += '\n';
    if (out.size() >= flush_at) flush();
  }
  text_label("sound");
  out += problems.empty() ? "yes\n" : "no\n";
}

void emit_trouble(std::string_view file, std::string_view reason) {
  if (form != output_form::json) return;
  emit_begin_file(file, {}, {});
  json_key("error");
  json_string(reason);
  json_key("sound");
  out += "false";
  emit_end_file();
}

void emit_plain(std::string_view text) {
  out += text;
  flush();
}
