#include "talvoinfo/emit.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "dos/console.h"
#include "formats/json_bytes.h"
#include "talvoinfo/state.h"

namespace talvoinfo {

namespace {

constexpr std::string_view hex_digits = "0123456789ABCDEF";
constexpr std::size_t flush_at = 64 * 1024;

void flush() {
  dos_write_bytes(run.output.out);
  run.output.out.clear();
}

void indent() { run.output.out.append(static_cast<std::size_t>(run.output.depth) * 2, ' '); }

std::string code_points(std::string_view text) {
  return code_points_of(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Adds a member to the innermost object; gives it, for an object or array
// that is filled next.
json& json_member(std::string_view key, json value) {
  json& member = (*run.output.open.back())[std::string(key)];
  member = std::move(value);
  return member;
}

void text_label(std::string_view label) {
  indent();
  run.output.out += label;
  run.output.out += ": ";
}

// A field has its key in JSON, its label for a person; one without is left
// out of that form.
void json_field(std::string_view key, json value) {
  if (!key.empty()) json_member(key, std::move(value));
}

bool text_field(std::string_view label) {
  if (label.empty()) return false;
  text_label(label);
  return true;
}

void visible(std::uint8_t c) {
  if (c >= 0x80) {
    run.output.out += "M-";
    c = static_cast<std::uint8_t>(c - 0x80);
  }
  if (c < 0x20) {
    run.output.out += '^';
    run.output.out += static_cast<char>(c + 0x40);
  } else if (c == 0x7F) {
    run.output.out += "^?";
  } else {
    run.output.out += static_cast<char>(c);
  }
}

std::string tenths_text(std::int64_t tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10); }

std::string place_of(const layout_problem& p) {
  return (p.place == problem_place::block ? "block " : "byte ") + std::to_string(p.at);
}

}  // namespace

void emit_start(output_form chosen) {
  run.output = {};
  run.output.form = chosen;
}

void emit_begin_file(std::string_view file, std::string_view kind, std::string_view title) {
  if (run.output.form == output_form::json) {
    run.output.file = json::object();
    run.output.open.assign(1, &*run.output.file);
    json_member("file", code_points(file));
    json_member("kind", kind.empty() ? json(nullptr) : json(kind));
    return;
  }
  for (const char c : file) visible(static_cast<std::uint8_t>(c));
  run.output.out += ": ";
  run.output.out += title;
  run.output.out += '\n';
  run.output.depth = 1;
}

void emit_end_file() {
  if (run.output.form == output_form::json) {
    run.output.out += run.output.file->dump(-1, ' ', true);
    run.output.out += '\n';
    run.output.file.reset();
    run.output.open.clear();
  } else {
    run.output.out += '\n';
    run.output.depth = 0;
  }
  flush();
}

void emit_number(std::string_view key, std::string_view label, std::int64_t value, std::string_view unit) {
  if (run.output.form == output_form::json) {
    json_field(key, value);
    return;
  }
  if (!text_field(label)) return;
  run.output.out += std::to_string(value);
  if (!unit.empty()) {
    run.output.out += ' ';
    run.output.out += unit;
  }
  run.output.out += '\n';
}

void emit_tenths(std::string_view key, std::string_view label, std::int64_t tenths, std::string_view unit) {
  if (run.output.form == output_form::json) {
    // Written as the shortest form that reads back the same: one decimal.
    json_field(key, static_cast<double>(tenths) / 10);
    return;
  }
  if (!text_field(label)) return;
  run.output.out += tenths_text(tenths);
  run.output.out += unit;
  run.output.out += '\n';
}

void emit_bytes(std::string_view key, std::string_view label, std::span<const std::uint8_t> bytes) {
  if (run.output.form == output_form::json) {
    json_field(key, code_points_of(bytes));
    return;
  }
  if (!text_field(label)) return;
  for (const std::uint8_t c : bytes) visible(c);
  run.output.out += '\n';
}

void emit_word(std::string_view key, std::string_view label, std::string_view word) {
  emit_bytes(key, label, std::span(reinterpret_cast<const std::uint8_t*>(word.data()), word.size()));
}

void emit_flag(std::string_view key, std::string_view label, bool value, std::string_view yes, std::string_view no) {
  if (run.output.form == output_form::json) {
    json_field(key, value);
    return;
  }
  if (!text_field(label)) return;
  run.output.out += value ? yes : no;
  run.output.out += '\n';
}

void emit_null(std::string_view key, std::string_view label, std::string_view shown) {
  if (run.output.form == output_form::json) {
    json_field(key, nullptr);
    return;
  }
  if (!text_field(label)) return;
  run.output.out += shown;
  run.output.out += '\n';
}

void emit_codes(std::string_view key, std::string_view label, std::span<const std::uint8_t> codes, bool hex) {
  if (run.output.form == output_form::json) {
    json_field(key, std::vector<std::uint8_t>(codes.begin(), codes.end()));
    return;
  }
  if (!text_field(label)) return;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const std::uint8_t c = codes[i];
    if (i != 0) run.output.out += ' ';
    if (hex) {
      run.output.out += hex_digits[c >> 4];
      run.output.out += hex_digits[c & 0xF];
    } else {
      run.output.out += std::to_string(c);
    }
  }
  run.output.out += '\n';
}

void emit_begin_object(std::string_view key, std::string_view label) {
  if (run.output.form == output_form::json) {
    run.output.open.push_back(&json_member(key, json::object()));
    return;
  }
  indent();
  run.output.out += label;
  run.output.out += ":\n";
  ++run.output.depth;
}

void emit_end_object() {
  if (run.output.form == output_form::json) {
    run.output.open.pop_back();
    return;
  }
  --run.output.depth;
}

void emit_begin_list(std::string_view key, std::string_view label, std::int64_t count) {
  if (run.output.form == output_form::json) {
    run.output.open.push_back(&json_member(key, json::array()));
    return;
  }
  text_label(label);
  run.output.out += std::to_string(count);
  run.output.out += '\n';
  ++run.output.depth;
}

void emit_begin_item(std::string_view line) {
  if (run.output.form == output_form::json) {
    json& list = *run.output.open.back();
    list.push_back(json::object());
    run.output.open.push_back(&list.back());
    return;
  }
  indent();
  run.output.out += line;
  run.output.out += '\n';
  ++run.output.depth;  // fields of an item are JSON's alone
}

void emit_end_item() { emit_end_object(); }

void emit_end_list() {
  if (run.output.form == output_form::json) {
    run.output.open.pop_back();
    return;
  }
  --run.output.depth;
  if (run.output.out.size() >= flush_at) flush();
}

namespace {

// A list of places in the file: a line each, `line_label: place: text`, or
// in JSON an array of {name, block or byte, text}.
void emit_places(std::string_view key, std::string_view line_label, std::span<const layout_problem> places) {
  if (run.output.form == output_form::json) {
    emit_begin_list(key, {}, static_cast<std::int64_t>(places.size()));
    for (const layout_problem& p : places) {
      emit_begin_item({});
      emit_word("name", {}, p.name);
      emit_number(p.place == problem_place::block ? "block" : "byte", {}, p.at);
      emit_word("text", {}, p.text);
      emit_end_item();
    }
    emit_end_list();
    return;
  }
  for (const layout_problem& p : places) {
    text_label(line_label);
    run.output.out += place_of(p);
    run.output.out += ": ";
    run.output.out += p.text;
    run.output.out += '\n';
    if (run.output.out.size() >= flush_at) flush();
  }
}

}  // namespace

void emit_in_use(bool in_use) {
  emit_flag("in_use", in_use ? "run in progress" : "", in_use,
            "yes: another run holds the file's lock; what is shown may change under it", "no");
}

void emit_problems(std::span<const layout_problem> problems, bool in_use) {
  if (run.output.form == output_form::text && problems.empty()) {
    text_label("problems");
    run.output.out += "none\n";
  }
  emit_places("problems", "problem", problems);
  emit_flag("sound", "sound", problems.empty() && !in_use, "yes",
            in_use ? "not known while a run is in progress" : "no");
}

void emit_warnings(std::span<const layout_problem> warnings) { emit_places("warnings", "warning", warnings); }

void emit_trouble(std::string_view file, std::string_view reason) {
  if (run.output.form != output_form::json) return;
  emit_begin_file(file, {}, {});
  emit_word("error", {}, reason);
  emit_flag("sound", {}, false, {}, {});
  emit_end_file();
}

}  // namespace talvoinfo
