// MS-DOS names on a POSIX file system.
#pragma once

#include <string>
#include <string_view>

#include "dos/error.h"

struct resolved_path {
  std::string path;                   // when error is none
  dos_error error = dos_error::none;  // path_not_found when refused
  std::string reason;                 // why, when refused
};

// The host path that an MS-DOS program means by `path`: '\' and '/' both
// separate directories, and each part is matched against its directory
// without regard to case: an exact match wins, and a part that matches two
// or more entries only without regard to case is refused, naming them. From
// the first part that matches nothing on, the parts are kept as given, so a
// new file is created under the name as typed. A drive letter stands for the
// folder that the environment variable TALVO_DRIVE_<letter> names ("C:\A"
// and "C:A" both give that folder's A). The name (the last part) follows
// apply_name_rules. A drive without a folder, a name MS-DOS refuses and an
// ambiguous part are refused with path_not_found.
resolved_path resolve_dos_path(std::string_view path);

// The directory that holds `host_path`: "." for a bare name.
std::string directory_of(const std::string& host_path);

// Whether the directory that would hold `host_path` exists; tells "file not
// found" from "path not found".
bool parent_directory_exists(const std::string& host_path);
