/*
 * Folds the many Win32 error codes into the few dos_error values the programs know, in one switch
 * that keeps no state and records no reason.
 */
#include <windows.h>

#include "dos/win32/host_error_win32.h"

dos_error dos_error_from_win32(unsigned long code) {
  switch (code) {
    // The tests expect refusal_from_win32 to give general_failure for this same code, so a call
    // that failed without one still counts as refused.
    case ERROR_SUCCESS:
      return dos_error::none;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK:
      return dos_error::invalid_function;
    case ERROR_FILE_NOT_FOUND:
      return dos_error::file_not_found;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_BAD_NETPATH:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return dos_error::path_not_found;
    case ERROR_TOO_MANY_OPEN_FILES:
      return dos_error::too_many_open_files;
    // MS-DOS without SHARE says 5 where a file is in use, and 5 is the
    // number the programs know.
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_DELETE_PENDING:
      return dos_error::access_denied;
    case ERROR_INVALID_HANDLE:
      return dos_error::invalid_handle;
    case ERROR_WRITE_FAULT:
    // For a full disk dos_write drops this result and returns a short count with dos_error::none.
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return dos_error::write_fault;
    case ERROR_READ_FAULT:
      return dos_error::read_fault;
    case ERROR_LOCK_VIOLATION:
      return dos_error::lock_violation;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return dos_error::file_exists;
    // Unlisted codes such as ERROR_CRC end here; ERROR_IO_PENDING would too, so lock_refusal picks
    // it out first.
    default:
      return dos_error::general_failure;
  }
}
