/*
 * Decodes a library's first blocks into facts, checks the same bytes against the layout, and emits
 * both: sizes, header, bitmap, then the problems. The emit calls take a key for JSON and a label
 * for text, so one sequence serves both output forms, and its order is the order of the lines.
 */
#include "talvoinfo/library_info.h"

#include <string>
#include <vector>

#include "formats/library_check.h"
#include "talvoinfo/emit.h"

namespace talvoinfo {

namespace {

// A view, not a copy: the string has to outlive it, as the facts held in show_library do.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void emit_header(const library_facts& f) {
  emit_begin_object("header", "header");
  // A span of one over the field itself lets a single letter go the same way as the longer texts.
  emit_bytes("type_letter", "type letter", std::span(&f.type_letter, 1));
  emit_number("own_number", "own number", f.own_number);
  emit_number("block_size", "block size", f.block_size_field, "bytes");
  emit_number("format_constant", "format constant", f.format_constant);
  emit_number("p_block", "P block", f.p_block_field);
  emit_bytes("format_letters", "format letters", bytes_of(f.format_letters));
  emit_bytes("version", "version", bytes_of(f.version));
  emit_number("bitmap_block", "bitmap block", f.bitmap_block_field);
  emit_end_object();
}

void emit_bitmap(const library_facts& f) {
  // Without a bitmap its counts would mean nothing, so one null stands in for the whole object.
  if (!f.bitmap_present) {
    emit_null("bitmap", "bitmap", "not in the file");
    return;
  }
  emit_begin_object("bitmap", "bitmap");
  emit_number("bits", "bits", static_cast<std::int64_t>(bit_field_bits));
  emit_number("in_use", "in use", f.in_use);
  emit_number("free", "free", f.free);
  emit_number("in_use_of_file", "in use of the file's blocks", f.in_use_present);
  emit_number("free_of_file", "free of the file's blocks", f.free_present);
  emit_end_object();
}

}  // namespace

info_outcome show_library(std::string_view path, std::int64_t length, std::span<const std::uint8_t> head, bool in_use) {
  const library_facts facts = library_facts_of(head, length);
  const std::vector<layout_problem> problems = check_library(head, length);
  emit_begin_file(path, "library", "routine library");
  emit_in_use(in_use);
  emit_number("length", "length", length, "bytes");
  emit_number("blocks", "blocks", facts.blocks);
  emit_header(facts);
  emit_bitmap(facts);
  emit_problems(problems, in_use);
  emit_end_file();
  // A held lock outranks problems: with both, the outcome is in_use.
  return outcome_of(!problems.empty(), in_use);
}

}  // namespace talvoinfo
