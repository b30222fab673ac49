/*
 * Works on a console record that has already been read: the fold upper-cases the typed text in
 * place and closes it with a zero byte, so it has to run before the yes test, which compares with
 * a capital letter only.
 */
#include "libinit/answers.h"

#include <algorithm>

#include "dos/console.h"

namespace libinit {
namespace {

constexpr std::uint8_t yes_letter = 'Y';

std::uint8_t answer_count(std::span<const std::uint8_t> record) { return record[line_record_count]; }

}  // namespace

void fold_to_upper(std::span<std::uint8_t> text) {
  for (std::uint8_t& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - ('a' - 'A'));
}

void fold_answer(std::span<std::uint8_t> record) {
  // A count beyond the record's room is cut so that the zero byte still lands inside. The record
  // needs at least one byte after its two header fields, or the unsigned subtraction wraps.
  const std::size_t end =
      line_record_text + std::min<std::size_t>(answer_count(record), record.size() - line_record_text - 1);
  fold_to_upper(record.subspan(line_record_text, end - line_record_text));
  record[end] = 0;
}

bool answer_is_yes(std::span<const std::uint8_t> record) {
  return answer_count(record) != 0 && record[line_record_text] == yes_letter;
}

std::string_view answered_path(std::span<const std::uint8_t> record) {
  if (answer_count(record) == 0) return default_path;
  const std::string_view typed(reinterpret_cast<const char*>(record.data() + line_record_text), answer_count(record));
  // With no zero typed, find gives npos and substr keeps the whole answer. The view points into
  // the record, so the next read changes it.
  return typed.substr(0, typed.find('\0'));
}

}  // namespace libinit
