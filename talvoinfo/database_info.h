// Shows a database file: its groups, how full it is, an unfinished
// expansion's rollback record beside it, and every problem its checks find.
// Reads block 0, block 1 and the first block of every group; with
// verify_free, every block, in order, a megabyte at a time.
#pragma once

#include <cstdint>
#include <string_view>

#include "dos/file.h"
#include "talvoinfo/info_outcome.h"

namespace talvoinfo {

info_outcome show_database(dos_handle file, std::string_view path, std::int64_t length, bool verify_free);

}  // namespace talvoinfo
