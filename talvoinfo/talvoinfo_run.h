// talvoinfo FILE...: shows what each TALVO file holds and checks it against
// its layout, reading it only. A file is known by its content: a database
// by a map block at block 0, a routine library by its header block, an
// interpreter executable by its signature or its configuration block's
// version tag.
#pragma once

#include <span>
#include <string_view>

namespace talvoinfo {

inline constexpr int exit_sound = 0;     // every file is sound
inline constexpr int exit_problems = 1;  // a problem was found in a file
inline constexpr int exit_trouble = 2;   // a file could not be read, was not recognised or is in use; bad usage

// `arguments`: the command line without the program's name.
int run_talvoinfo(std::span<const std::string_view> arguments);

}  // namespace talvoinfo
