// MS-DOS names on Windows: the host's own rules, only the bytes converted.
#pragma once

#include <string>
#include <string_view>

// The UTF-16 path that an MS-DOS program means by `path`. Drive letters,
// '\' and '/' work as typed, and Windows itself matches names without regard
// to case, so nothing is resolved here. The bytes are taken as UTF-8; bytes
// that are not valid UTF-8 (a name typed in an old code page) are taken in
// the console's input code page, else in the ANSI code page (UTF-8 too in
// the programs), and are no path when neither takes them.
std::wstring host_path(std::string_view path);

// Where the name part of `path` begins: after its last '\', '/' or drive
// colon, so that path.substr(0, at) names its directory as typed.
std::size_t name_start(std::wstring_view path);

// UTF-16 text from the host as UTF-8, for standard error.
std::string utf8_from_wide(std::wstring_view text);
