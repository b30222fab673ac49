// LIBINIT's console texts, written out by hand for the tests.
#pragma once

#include <string>

namespace libinit_transcript {

using namespace std::string_literals;

// 30 bytes, the zero byte included.
inline const std::string banner = "\r\n\nLIBINIT.EXE  version 1.1\0\r\n"s;
inline const std::string yes_no_question = "\r\nDo you want to create a new library file (Y/N) ? ";
inline const std::string path_question =
    "\r\ndefault is ROUTINES.DAT in the current directory.\r\nEnter pathname of desired data file : ";
inline const std::string file_exists = "\r\n\nFILE ALREADY EXISTS\r\n";
inline const std::string access_denied = "\r\ndirectory, volume_ID or existing R/O file\r\n";
inline const std::string too_many_files = "\r\n\nToo many open files\r\n";
inline const std::string invalid_path = "\r\n\nInvalid pathname\r\n\n";
inline const std::string created = "\r\n\nFILE HAS BEEN CREATED\r\n";
inline const std::string seek_error = "\r\n\n FATAL LSEEK ERROR - ABORTING";
inline const std::string write_refused = "\r\n\n-- File Write Error --\r\n\n";
inline const std::string disk_full = "\r\n\nDISK WRITE ERROR - CHECK FOR DISK FULL\r\n";
inline const std::string closing = "\r\n\nterminating LIBINIT.EXE\r\n\n";

// From the banner to the echo of a path answer, after a first answer "y".
inline std::string up_to_path(const std::string& typed_path) {
  return banner + yes_no_question + "y\r" + path_question + typed_path + "\r";
}

}  // namespace libinit_transcript
