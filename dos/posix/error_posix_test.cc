/*
 * Checks the errno mapping one value at a time, and then the numbers behind four of the MS-DOS
 * errors.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "dos/error.h"

TEST(dos_error_from_errno, maps_host_refusals_to_dos_numbers) {
  // EIO has no case of its own in the mapping, so its row covers the default branch.
  const struct {
    int host;
    dos_error dos;
  } cases[] = {
      {0, dos_error::none},
      {ENOENT, dos_error::file_not_found},
      {ENOTDIR, dos_error::path_not_found},
      {ENAMETOOLONG, dos_error::path_not_found},
      {ELOOP, dos_error::path_not_found},
      {EMFILE, dos_error::too_many_open_files},
      {ENFILE, dos_error::too_many_open_files},
      {EACCES, dos_error::access_denied},
      {EPERM, dos_error::access_denied},
      {EISDIR, dos_error::access_denied},
      {EROFS, dos_error::access_denied},
      {ETXTBSY, dos_error::access_denied},  // a running executable, as MS-DOS refuses a file in use
      {EBADF, dos_error::invalid_handle},
      {EEXIST, dos_error::file_exists},
      {ENOSPC, dos_error::write_fault},
      {EFBIG, dos_error::write_fault},
      {EDQUOT, dos_error::write_fault},
      {EINVAL, dos_error::invalid_function},
      {EOPNOTSUPP, dos_error::invalid_function},
      {ENOSYS, dos_error::invalid_function},
      {EIO, dos_error::general_failure},
  };
  for (const auto& c : cases) {
    // Adds the errno value to a failure's message, since the comparison itself shows just the two
    // MS-DOS errors.
    SCOPED_TRACE(c.host);
    EXPECT_EQ(c.dos, dos_error_from_errno(c.host));
  }
  // The table compares enumerators and would still pass if they were renumbered; these lines hold
  // them to MS-DOS's own codes.
  EXPECT_EQ(2, static_cast<int>(dos_error::file_not_found));
  EXPECT_EQ(3, static_cast<int>(dos_error::path_not_found));
  EXPECT_EQ(4, static_cast<int>(dos_error::too_many_open_files));
  EXPECT_EQ(5, static_cast<int>(dos_error::access_denied));
}
