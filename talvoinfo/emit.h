// talvoinfo's output: each field described once, for a person (one
// "label: value" line each, indented by nesting: text_writer.h) or, with
// --json, one JSON object per file on one line (json_writer.h), written
// whole at the file's end; a person's lines go out 16 KiB or so at a time,
// and the rest at the file's end. Lines end in LF.
//
// A field whose label is empty is shown in JSON only; one whose key is
// empty, to a person only.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "formats/layout_problem.h"

namespace talvoinfo {

enum class output_form : std::uint8_t { text, json };

void emit_start(output_form form);

// `kind` for JSON (empty: null), `title` for a person.
void emit_begin_file(std::string_view file, std::string_view kind, std::string_view title);
void emit_end_file();

void emit_number(std::string_view key, std::string_view label, std::int64_t value, std::string_view unit = {});
// A number with one decimal, given in tenths.
void emit_tenths(std::string_view key, std::string_view label, std::int64_t tenths, std::string_view unit = {});
// Bytes of the file: shown as cat -v shows them, or a JSON string whose
// code points are the bytes (0 to 255).
void emit_bytes(std::string_view key, std::string_view label, std::span<const std::uint8_t> bytes);
void emit_word(std::string_view key, std::string_view label, std::string_view word);
void emit_flag(std::string_view key, std::string_view label, bool value, std::string_view yes, std::string_view no);
// JSON null; a person reads `shown`.
void emit_null(std::string_view key, std::string_view label, std::string_view shown);
// A JSON array of numbers; a person reads them in decimal, or in two-digit
// hexadecimal, with a blank between two.
void emit_codes(std::string_view key, std::string_view label, std::span<const std::uint8_t> codes, bool hex = false);

void emit_begin_object(std::string_view key, std::string_view label);
void emit_end_object();
// A JSON array of objects; a person reads `label: count`, then one line per item.
void emit_begin_list(std::string_view key, std::string_view label, std::int64_t count);
void emit_begin_item(std::string_view line);
// An item of numbers alone, in one call, as a list may hold thousands: a
// person reads `line`, JSON the numbers under their keys.
struct item_number {
  std::string_view key;
  std::int64_t value = 0;
};
void emit_item(std::string_view line, std::span<const item_number> numbers);
void emit_end_item();
void emit_end_list();

// Whether another run holds the file's lock (dbmake or cfgtalvo at work on
// it): in JSON always, to a person only when one does.
void emit_in_use(bool in_use);

// "problems": each on its own line with its place, or "none"; then "sound",
// which a run in progress leaves unknown (false in JSON).
void emit_problems(std::span<const layout_problem> problems, bool in_use = false);
// Values that are no fault but worth a look: a "warning" line each with its
// place (none when there are none); in JSON a "warnings" array, always.
void emit_warnings(std::span<const layout_problem> warnings);

// A file that could not be read or was not recognised: a JSON object whose
// "error" member holds the reason; nothing for a person, whose reason is on
// standard error.
void emit_trouble(std::string_view file, std::string_view reason);

}  // namespace talvoinfo
