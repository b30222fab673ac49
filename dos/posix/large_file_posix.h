// The host calls take 64-bit offsets on every architecture: a database
// reaches 2 GiB, and directories hold 64-bit inode numbers, which a 32-bit
// off_t turns into EOVERFLOW from lseek, fstat and readdir. The build sets
// _FILE_OFFSET_BITS=64; a build without it stops here.
#pragma once

#include <sys/types.h>

static_assert(sizeof(off_t) == 8, "off_t must be 64 bits wide: build with -D_FILE_OFFSET_BITS=64");
