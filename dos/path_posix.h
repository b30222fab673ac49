// MS-DOS names on a POSIX file system.
#pragma once

#include <string>
#include <string_view>

// The host path that an MS-DOS program means by `path`: '\' and '/' both
// separate directories, and each part is matched against its directory
// without regard to case, an exact match first. From the first part that
// matches nothing on, the parts are kept as given, so a new file is created
// under the name as typed. Drive letters are not mapped.
std::string resolve_dos_path(std::string_view path);

// Whether the directory that would hold `host_path` exists; tells "file not
// found" from "path not found".
bool parent_directory_exists(const std::string& host_path);
