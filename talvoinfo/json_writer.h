// talvoinfo's output with --json: one object a file, built whole by
// nlohmann-json and appended to the output at the file's end, on one line
// in ASCII (a byte above 127 as \u00xx).
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace talvoinfo {

// {"file": the name's bytes as code points, "kind": kind, or null when empty}
void json_begin_file(std::string_view file, std::string_view kind);
void json_end_file();

// A member of the innermost object or array being filled; a field with no
// key is not in JSON.
void json_field(std::string_view key, nlohmann::ordered_json value);

void json_begin_object(std::string_view key);
void json_begin_list(std::string_view key);
// An object appended to the innermost array.
void json_begin_item();
// Ends an object, a list or an item.
void json_end();

}  // namespace talvoinfo
