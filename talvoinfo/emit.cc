/*
 * Passes each field on to the JSON writer or the text writer, whichever form run.output names.
 * emit_start comes first, as it resets that shared state; then each file is a begin, its fields
 * and an end, and the end flushes. Objects, lists and items nest and must be closed innermost
 * first, because the closing calls name no key. The specialised emitters, such as those for words,
 * flags and problems, are built from the same few basic ones, so a change to a basic one reaches
 * them all.
 */
#include "talvoinfo/emit.h"

#include <string>
#include <vector>

#include "dos/console.h"
#include "formats/json_bytes.h"
#include "talvoinfo/json_writer.h"
#include "talvoinfo/state.h"
#include "talvoinfo/text_writer.h"

namespace talvoinfo {

namespace {

// Written a piece at a time into a buffer reserved once: a buffer that grew
// with the output would fault in a fresh page for every hundred lines.
constexpr std::size_t flush_at = 16 * 1024;

bool in_json() { return run.output.form == output_form::json; }

void flush() {
  dos_write_bytes(run.output.out);
  // Clearing keeps the capacity reserved in emit_start, so one buffer serves the whole run.
  run.output.out.clear();
}

void flush_if_large() {
  // Tested after a piece is added, so the buffer may pass 16384 bytes by that piece; the 32768
  // reserved leave room for it.
  if (run.output.out.size() >= flush_at) flush();
}

// One field, described once: its value in JSON and as a person reads it;
// the chosen form's writer takes its own.
void field(std::string_view key, std::string_view label, json value, std::string_view shown) {
  // Both the JSON value and the shown text are already built when this chooses, so a caller pays
  // for the form that is dropped.
  if (in_json())
    json_field(key, std::move(value));
  else
    text_field(label, shown);
}

std::string with_unit(std::string shown, std::string_view unit) {
  // No unit means no trailing blank: 512 with "bytes" gives "512 bytes", without one just "512".
  if (!unit.empty()) {
    shown += ' ';
    shown += unit;
  }
  return shown;
}

// For example, 1234 tenths give "123.4" and 5 give "0.5".
std::string tenths_text(std::int64_t tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10); }

// A list of places in the file: a line each, `line_label: place: text`, or
// in JSON an array of {name, block or byte, text}.
void emit_places(std::string_view key, std::string_view line_label, std::span<const layout_problem> places) {
  // Text has no heading or count, so an empty list prints nothing here; JSON still gets its empty
  // array.
  if (!in_json()) {
    for (const layout_problem& p : places) {
      text_place(line_label, p);
      flush_if_large();
    }
    return;
  }
  emit_begin_list(key, {}, static_cast<std::int64_t>(places.size()));
  for (const layout_problem& p : places) {
    emit_begin_item({});
    emit_word("name", {}, p.name);
    // The key itself tells the unit of the position: a block number or a byte offset.
    emit_number(p.place == problem_place::block ? "block" : "byte", {}, p.at);
    emit_word("text", {}, p.text);
    emit_end_item();
  }
  emit_end_list();
}

}  // namespace

void emit_start(output_form chosen) {
  run.output = {};
  run.output.form = chosen;
  // Must follow the reset above, which replaces the buffer and would drop the reserved room.
  run.output.out.reserve(2 * flush_at);
}

void emit_begin_file(std::string_view file, std::string_view kind, std::string_view title) {
  in_json() ? json_begin_file(file, kind) : text_begin_file(file, title);
}

void emit_end_file() {
  in_json() ? json_end_file() : text_end_file();
  flush();
}

void emit_number(std::string_view key, std::string_view label, std::int64_t value, std::string_view unit) {
  // A field the chosen form leaves out builds nothing.
  if (in_json() ? key.empty() : label.empty()) return;
  field(key, label, value, with_unit(std::to_string(value), unit));
}

void emit_tenths(std::string_view key, std::string_view label, std::int64_t tenths, std::string_view unit) {
  // In JSON, the shortest form that reads back the same: one decimal.
  field(key, label, static_cast<double>(tenths) / 10, tenths_text(tenths) + std::string(unit));
}

void emit_bytes(std::string_view key, std::string_view label, std::span<const std::uint8_t> bytes) {
  field(key, label, code_points_of(bytes), text_visible(bytes));
}

void emit_word(std::string_view key, std::string_view label, std::string_view word) {
  // Words take the same path as file bytes, so each byte becomes one code point in JSON: a
  // two-byte UTF-8 letter, C3 A9, comes out as U+00C3 and U+00A9, not as one character.
  emit_bytes(key, label, std::span(reinterpret_cast<const std::uint8_t*>(word.data()), word.size()));
}

void emit_flag(std::string_view key, std::string_view label, bool value, std::string_view yes, std::string_view no) {
  field(key, label, value, value ? yes : no);
}

void emit_null(std::string_view key, std::string_view label, std::string_view shown) {
  field(key, label, nullptr, shown);
}

void emit_codes(std::string_view key, std::string_view label, std::span<const std::uint8_t> codes, bool hex) {
  field(key, label, std::vector<std::uint8_t>(codes.begin(), codes.end()), text_codes(codes, hex));
}

void emit_begin_object(std::string_view key, std::string_view label) {
  in_json() ? json_begin_object(key) : text_begin_object(label);
}

void emit_end_object() { in_json() ? json_end() : text_end(); }

void emit_begin_list(std::string_view key, std::string_view label, std::int64_t count) {
  in_json() ? json_begin_list(key) : text_begin_list(label, count);
}

void emit_begin_item(std::string_view line) { in_json() ? json_begin_item() : text_begin_item(line); }

void emit_item(std::string_view line, std::span<const item_number> numbers) {
  if (!in_json()) {
    text_item(line);
    flush_if_large();
    return;
  }
  json_begin_item();
  for (const item_number& n : numbers) json_field(n.key, n.value);
  json_end();
}

void emit_end_item() {
  emit_end_object();
  flush_if_large();
}

void emit_end_list() {
  in_json() ? json_end() : text_end();
  flush_if_large();
}

void emit_in_use(bool in_use) {
  // The empty label hides the field from a person when no run holds the lock, while JSON still
  // gets false.
  emit_flag("in_use", in_use ? "run in progress" : "", in_use,
            "yes: another run holds the file's lock; what is shown may change under it", "no");
}

void emit_problems(std::span<const layout_problem> problems, bool in_use) {
  // emit_places prints nothing in text for an empty list, so "none" is written here.
  if (!in_json() && problems.empty()) text_field("problems", "none");
  emit_places("problems", "problem", problems);
  // Sound needs both no problems and no run in progress; with a run going, even an empty problem
  // list gives false.
  emit_flag("sound", "sound", problems.empty() && !in_use, "yes",
            in_use ? "not known while a run is in progress" : "no");
}

void emit_warnings(std::span<const layout_problem> warnings) { emit_places("warnings", "warning", warnings); }

void emit_trouble(std::string_view file, std::string_view reason) {
  if (!in_json()) return;
  // The empty kind becomes null in JSON, and the object is closed and flushed like any other
  // file's, so each file still yields one line.
  emit_begin_file(file, {}, {});
  emit_word("error", {}, reason);
  emit_flag("sound", {}, false, {}, {});
  emit_end_file();
}

}  // namespace talvoinfo
