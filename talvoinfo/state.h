// talvoinfo's one state record: everything a run holds while it looks at
// its files, shared by the files of the program. Each part starts afresh
// from `= {}` where its look starts; the scan buffers are kept from one
// file to the next.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/file.h"
#include "formats/config_block_layout.h"
#include "formats/database_check.h"
#include "formats/layout_problem.h"
#include "formats/library_check.h"
#include "formats/rollback_record.h"
#include "talvoinfo/emit.h"
#include "talvoinfo/talvoinfo_run.h"

namespace talvoinfo {

using json = nlohmann::ordered_json;

constexpr std::size_t scan_chunk = 1024 * 1024;
// The host copies into a buffer that starts on a page faster than into one
// that does not: by a quarter on some machines, several times on others.
constexpr std::size_t page_bytes = 4096;
// How many stretches of data are found before any of them is read: found
// first, so that reading cannot bring holes into the cache, where the host
// would count them as data; a batch at a time, so that a file in many
// pieces needs no more memory.
constexpr std::size_t extent_batch = 1024;
// The first bytes of the file being looked at, read to tell what it is
// (talvoinfo_run.cc).
struct first_bytes_state {
  std::array<std::uint8_t, library_head_size> head{};
  std::array<std::uint8_t, config_block_size> config{};
};

// The output (emit.cc).
struct output_state {
  output_form form = output_form::text;
  std::string out;
  int depth = 0;      // text: indentation
  std::string shown;  // text: a field's value, made before its line is begun
  // json: the file's object, built whole and written at its end, and the
  // objects and arrays inside it being filled, innermost last. Only the
  // innermost grows, so the pointers to the others stay good.
  std::optional<json> file;
  std::vector<json*> open;
};

enum class rollback_state : std::uint8_t {
  none,
  unfinished,
  in_progress,
  torn,
  old,
  damaged,
  not_a_file,
  foreign,
  unreadable
};

// What looking at one database found (database_info.cc).
struct look_state {
  database_facts facts;
  std::vector<layout_problem> problems;
  rollback_state rollback = rollback_state::none;
  rollback_record record;
  bool in_use = false;
  // Where a read failed: refused by the host, or the file ended there.
  std::int64_t failed_at = 0;
  bool read_refused = false;
};

// What --verify-free reads into, and where it reads (database_info.cc).
struct scan_state {
  alignas(page_bytes) std::array<std::uint8_t, scan_chunk> chunk;
  // extent_batch of them, made when a scan starts: a plain look need not
  // set up 24 KiB it never uses.
  std::vector<data_extent> extents;
};

struct run_state {
  run_request options;  // the command line's (options.cc)
  first_bytes_state first_bytes;
  std::span<const std::uint8_t> shown_block;  // the configuration block shown (executable_info.cc)
  look_state look;
  output_state output;
  // Last, so that the small parts above share their pages.
  scan_state scan;
};

// Never reset whole: its scan buffers are too large for a temporary.
inline run_state run;

}  // namespace talvoinfo
