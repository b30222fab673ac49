// MS-DOS path rules that both hosts' layers and the fake apply before a
// path reaches a file: drive letters, mapped to folders as a DOS emulator
// mounts them, and the names MS-DOS refuses or changes.
#pragma once

#include <string>
#include <string_view>

#include "dos/error.h"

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

// A typed path once MS-DOS has judged its name, the last part (after the
// last '\\', '/' or drive colon): the part being created or looked up. The
// directories above it are the host's, whatever their names.
struct named_path {
  std::string path;                   // as typed, the name's trailing dots and blanks dropped
  dos_error error = dos_error::none;  // path_not_found when refused
  std::string_view reason;            // why, when refused
};

// MS-DOS drops a name's trailing dots and blanks ("LIB." is LIB, "LIB.DAT "
// LIB.DAT) and refuses a name that is then empty (blanks only, "..."), one
// holding * ? < > | " + , = ; [ ] : or a control character (below 32), and
// a device name (CON, PRN, AUX, NUL, COM1 to COM4, LPT1 to LPT3, with or
// without an extension). "." and ".." name directories and stay as typed.
named_path apply_name_rules(std::string_view path);

inline constexpr std::string_view refused_name_reason = "invalid file name";
inline constexpr std::string_view device_name_reason =
    "names a device (CON, PRN, AUX, NUL, COM1-COM4, LPT1-LPT3), not a file";
