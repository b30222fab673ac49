/*
 * Builds one file's JSON object in memory and appends it to the run's output as a line.
 * run.output.open is a stack of pointers into that object: each begin pushes the new container,
 * json_end pops it, and a field goes into the one on top. json_begin_file must come first, since
 * it makes the root, and json_end_file last, since it drops it.
 */
#include "talvoinfo/json_writer.h"

#include <span>
#include <string>

#include "formats/json_bytes.h"
#include "talvoinfo/state.h"

namespace talvoinfo {

namespace {

std::string code_points(std::string_view text) {
  return code_points_of(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Adds a member to the innermost object; gives it, for an object or array
// that is filled next.
json& json_member(std::string_view key, json value) {
  // A key used twice in one object replaces the earlier value in place.
  json& member = (*run.output.open.back())[std::string(key)];
  member = std::move(value);
  return member;
}

}  // namespace

void json_begin_file(std::string_view file, std::string_view kind) {
  run.output.file = json::object();
  run.output.open.assign(1, &*run.output.file);
  json_member("file", code_points(file));
  json_member("kind", kind.empty() ? json(nullptr) : json(kind));
}

void json_end_file() {
  run.output.out += run.output.file->dump(-1, ' ', true);
  run.output.out += '\n';
  run.output.file.reset();
  run.output.open.clear();
}

void json_field(std::string_view key, json value) {
  if (!key.empty()) json_member(key, std::move(value));
}

void json_begin_object(std::string_view key) { run.output.open.push_back(&json_member(key, json::object())); }

void json_begin_list(std::string_view key) { run.output.open.push_back(&json_member(key, json::array())); }

void json_begin_item() {
  json& list = *run.output.open.back();
  // Appending may move the list's items, so the address is taken after it, and an item has to be
  // ended before the next is begun.
  list.push_back(json::object());
  run.output.open.push_back(&list.back());
}

void json_end() { run.output.open.pop_back(); }

}  // namespace talvoinfo
