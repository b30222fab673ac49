// MS-DOS path rules that both layers apply before a path reaches a file:
// drive letters, mapped to folders as a DOS emulator mounts them, and the
// names MS-DOS refuses.
#pragma once

#include <string>
#include <string_view>

// A path with its drive letter taken off: "C:\A\B" gives 'C' and "\A\B",
// "c:NAME" gives 'C' and "NAME"; a path without one gives 0 and itself.
struct drive_split {
  char drive = 0;  // upper case
  std::string_view rest;
};
drive_split split_drive(std::string_view path);

// The environment variable that names the folder of `drive` ('C':
// "TALVO_DRIVE_C").
std::string drive_variable(char drive);

// Why a path on a drive with no folder is refused.
std::string unmapped_drive_reason(char drive);

// The path on the drive mapped to `folder`: from its root whether or not
// `rest` starts with a separator, since no drive has a current directory
// here.
std::string on_drive(std::string_view folder, std::string_view rest);

// Whether some name part of `path` is one MS-DOS refuses: blanks only, or
// holding * ? < > | " + , = ; [ ] or a control character (below 32).
bool holds_refused_name(std::string_view path);

inline constexpr std::string_view refused_name_reason = "invalid file name";
