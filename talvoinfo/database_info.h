// Shows a database file: its groups, how full it is, an unfinished
// expansion's rollback record beside it, and every problem its checks find.
// Takes block 0 and block 1 from the bytes already read to recognise the
// file and reads the first block of every later group; with verify_free,
// every block the host holds data in, in order, a megabyte at a time (a
// hole reads as zeros, so it is not read).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "dos/file.h"
#include "talvoinfo/info_outcome.h"

namespace talvoinfo {

// `head`: the file's first three blocks, or as much of them as it holds.
// `in_use`: another run held the file's lock when it was opened.
info_outcome show_database(dos_handle file, std::string_view path, std::int64_t length,
                           std::span<const std::uint8_t> head, bool verify_free, bool in_use);

}  // namespace talvoinfo
