// talvoinfo FILE...: shows what each TALVO file holds and checks it against
// its layout, reading it only. A file is known by its content: a database
// by a map block at block 0, a routine library by its header block, an
// interpreter executable by its signature or its configuration block's
// version tag.
#pragma once

#include <string_view>
#include <vector>

#include "talvoinfo/emit.h"

namespace talvoinfo {

inline constexpr int exit_sound = 0;     // every file is sound
inline constexpr int exit_problems = 1;  // a problem was found in a file
inline constexpr int exit_trouble = 2;   // a file could not be read, was not recognised or is in use; bad usage

// What the command line asks for (options.h).
struct run_request {
  output_form form = output_form::text;
  bool verify_free = false;  // read every block of a database
  std::vector<std::string_view> files;
};

// Looks at each file in turn; gives the worst file's status.
int run_talvoinfo(const run_request& request);

}  // namespace talvoinfo
