/*
 * Maps the host's errno values to the smaller set of MS-DOS errors, several to one where MS-DOS
 * draws no distinction.
 */
#include <cerrno>

#include "dos/error.h"
#include "dos/posix/large_file_posix.h"

dos_error dos_error_from_errno(int host_errno) {
  switch (host_errno) {
    case 0:
      return dos_error::none;
    // ENOENT is also what the host gives for a missing directory, so this value alone cannot tell
    // the two apart.
    case ENOENT:
      return dos_error::file_not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return dos_error::path_not_found;
    case EMFILE:
    case ENFILE:
      return dos_error::too_many_open_files;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return dos_error::access_denied;
    case EBADF:
      return dos_error::invalid_handle;
    case EEXIST:
      return dos_error::file_exists;
    case EINVAL:
    case EOPNOTSUPP:
    case ENOSYS:
      return dos_error::invalid_function;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return dos_error::write_fault;
    default:
      return dos_error::general_failure;
  }
}
