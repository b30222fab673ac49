/*
 * Finds the groups of a database file and reports where the file departs from its layout. A finder
 * names one block at a time, records the state of each group start and skips the rest of that
 * group; the states, with a few bytes of blocks 0 and 1, become the facts from which the usage
 * totals and the checks are worked out without touching the file again. A separate scan looks at
 * the contents of free blocks and carries the current type table from call to call, so its calls
 * must follow file order.
 */
#include "formats/database_check.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

void add(std::vector<layout_problem>& problems, std::string_view name, problem_place place, std::int64_t at,
         std::string text) {
  problems.push_back(layout_problem{name, place, at, std::move(text)});
}

std::string number(std::int64_t n) { return std::to_string(n); }

// A comparison with a zero block is the fastest portable test we measured,
// several times a byte-by-byte search and ahead of OR-ing 64-bit words.
constexpr block_image zero_block{};

bool all_zero(const_block_span block) { return std::memcmp(block.data(), zero_block.data(), block_size) == 0; }

// The zero entries of a type table, as plain talvoinfo counts them in
// every map block. Sixteen byte counters, one a vector lane, each see 32
// entries and so cannot overflow; unrolled, since -O2 would spend half the
// loop's instructions on counting its own steps.
std::uint16_t zero_entries(std::span<const std::uint8_t, type_table_entries> table) {
  constexpr std::size_t lanes = 16;
  // Both halves matter: a remainder would let the last round read past the table, and more than
  // 255 entries a lane could wrap a byte counter. With 512 entries each lane sees 32, and the sum
  // is taken in a wider type because it can reach 512.
  static_assert(type_table_entries % lanes == 0 && type_table_entries / lanes <= 255);
  std::array<std::uint8_t, lanes> counts{};
#pragma GCC unroll 8
  for (std::size_t at = 0; at < table.size(); at += lanes)
    for (std::size_t i = 0; i < lanes; ++i)
      counts[i] = static_cast<std::uint8_t>(counts[i] + (table[at + i] == free_block_type));
  unsigned total = 0;
  for (const std::uint8_t c : counts) total += c;
  return static_cast<std::uint16_t>(total);
}

// Block 0 counts groups modulo 65536.
std::optional<std::string> mismatch_of(std::uint16_t map_count, std::int32_t groups) {
  if (map_count == static_cast<std::uint16_t>(groups)) return std::nullopt;
  return "map count " + number(map_count) + ", groups found " + number(groups);
}

// Past the first test at least one of the two marks is right, so a block gets at most one of the
// two type problems.
void check_group_start(const map_block_state& s, std::int64_t blocks, std::vector<layout_problem>& problems) {
  if (!holds_map_block(s)) return;  // block 0: no database at all, which its own checks tell
  if (s.table_type != map_block_type)
    add(problems, problem_table_type, problem_place::block, s.block,
        "type table byte 0 is " + number(s.table_type) + ", not 1 (map block)");
  if (s.own_type != map_block_type)
    add(problems, problem_own_type, problem_place::block, s.block,
        "own type (byte 1020) is " + number(s.own_type) + ", not 1 (map block)");
  if (s.free_count != s.free_entries)
    add(problems, problem_free_count, problem_place::block, s.block,
        "free count " + number(s.free_count) + ", but " + number(s.free_entries) +
            " entries of its type table are free");
  // A group at block 512 in a file of 1000 blocks needs 1024, so it is reported with 488 of its
  // 512 blocks; one that ends exactly at the file's end is whole.
  if (s.block + blocks_per_group > blocks)
    add(problems, problem_group_cut_short, problem_place::block, s.block,
        "group cut short: the file ends after " + number(blocks - s.block) + " of its " + number(blocks_per_group) +
            " blocks");
}

}  // namespace

// The division drops a partial last block, and the cap keeps block numbers within the 32 bits they
// are later cast to.
std::int64_t whole_blocks_of(std::int64_t length) { return std::min<std::int64_t>(length / block_bytes, max_blocks); }

map_block_state map_block_state_of(const_block_span block, std::int32_t number) {
  map_block_state s;
  s.block = number;
  s.table_type = block[type_table_offset];
  s.own_type = block[own_type_offset];
  s.free_count = free_count_of(block);
  s.free_entries = zero_entries(block.subspan<type_table_offset, type_table_entries>());
  return s;
}

bool map_block_sound(const_block_span block) {
  // The number is a filler: only the counts of this state are used.
  const map_block_state s = map_block_state_of(block, 0);
  return is_map_block(block) && s.free_count == s.free_entries;
}

group_finder start_group_finder(std::int64_t length) {
  group_finder finder;
  finder.blocks = whole_blocks_of(length);
  // Groups start at least a group apart: no more than this many.
  finder.groups.reserve(static_cast<std::size_t>(finder.blocks / blocks_per_group + 1));
  return finder;
}

std::int64_t block_wanted(const group_finder& finder) { return finder.next < finder.blocks ? finder.next : -1; }

void see_block(group_finder& finder, const_block_span block) {
  // The block must be the one block_wanted just named, because its number is taken from the finder
  // and not from the block.
  const map_block_state s = map_block_state_of(block, static_cast<std::int32_t>(finder.next));
  // Where a group is due, a damaged map block still heads it; between
  // groups only a sound one starts the next.
  const bool heads_group = finder.in_gap ? map_block_sound(block) : holds_map_block(s);
  // Block 0 is recorded even when it holds no map block, so users of the group list must test each
  // state with holds_map_block.
  if (heads_group || finder.next == first_map_block) {
    finder.groups.push_back(s);
    finder.in_gap = false;
    // A file whose block 0 is no map block has no groups to look for.
    finder.next = heads_group ? finder.next + blocks_per_group : finder.blocks;
    return;
  }
  // Only the first gap's start is kept. If block 512 heads nothing and block 700 is sound,
  // first_gap stays 512, the search steps through 513 to 700, and the next block wanted is 1212.
  if (!finder.in_gap && finder.first_gap < 0) finder.first_gap = finder.next;
  finder.in_gap = true;
  ++finder.next;
}

database_usage usage_of(const database_facts& facts) {
  database_usage usage;
  for (const map_block_state& s : facts.group_starts) {
    if (!holds_map_block(s)) continue;
    ++usage.groups;
    usage.free += s.free_entries;
    // Taken from the table alone, so a group cut short still counts all its entries, and in_use
    // plus free is 512 for each group.
    usage.in_use += static_cast<std::int64_t>(type_table_entries) - s.free_entries;
  }
  return usage;
}

std::vector<layout_problem> check_database(const database_facts& facts) {
  std::vector<layout_problem> problems;
  const std::int64_t blocks = whole_blocks_of(facts.length);
  if (facts.directory_entry != directory_block_type)
    add(problems, problem_directory_entry, problem_place::block, first_map_block,
        "type table lists block 1 as type " + number(facts.directory_entry) + ", not 2 (global directory)");
  // Empty when the file has no whole block 1, which is then not reported here.
  if (facts.directory_own_type && *facts.directory_own_type != directory_block_type)
    add(problems, problem_directory_own_type, problem_place::block, global_directory_block,
        "own type (byte 1020) is " + number(*facts.directory_own_type) + ", not 2 (global directory)");
  for (const map_block_state& s : facts.group_starts) check_group_start(s, blocks, problems);
  const database_usage usage = usage_of(facts);
  // A gap alone is normal; it is a problem only when block 0 counts more groups than were found.
  // With a count of 3 and 2 groups found, this is reported, and the map count mismatch follows at
  // the end.
  if (facts.first_gap >= 0 && usage.groups < facts.map_count)
    add(problems, problem_map_block_missing, problem_place::block, facts.first_gap,
        "no map block where the next group would start, though block 0 counts more groups (" + number(facts.map_count) +
            ") than are found (" + number(usage.groups) + ")");
  check_whole_blocks(facts.length, problems);
  // Uses the raw length, since the capped block count can never exceed the limit.
  if (facts.length / block_bytes > max_blocks)
    add(problems, problem_past_last_block, problem_place::block, max_blocks,
        "the file goes on past block " + number(max_blocks - 1) + ", the last a database can address");

  if (const std::optional<std::string> mismatch = mismatch_of(facts.map_count, usage.groups))
    add(problems, problem_map_count, problem_place::block, first_map_block, *mismatch);
  return problems;
}

std::optional<std::string> map_count_mismatch(const database_facts& facts) {
  return mismatch_of(facts.map_count, usage_of(facts).groups);
}

database_facts database_facts_of(std::span<const std::uint8_t> image) {
  database_facts facts;
  facts.length = static_cast<std::int64_t>(image.size());
  const auto block_at = [&image](std::int64_t n) {
    return const_block_span(image.subspan(static_cast<std::size_t>(n) * block_size, block_size));
  };
  // The image must hold a whole block 0; nothing here checks that before reading it.
  const const_block_span first = block_at(first_map_block);
  facts.map_count = map_count_of(first);
  facts.directory_entry = first[type_table_offset + global_directory_block];
  if (whole_blocks_of(facts.length) > global_directory_block)
    facts.directory_own_type = block_at(global_directory_block)[own_type_offset];
  group_finder finder = start_group_finder(facts.length);
  // Ends because each call to see_block moves the finder forward; wanted blocks lie below the
  // whole-block count, so block_at stays inside the image.
  for (std::int64_t n = block_wanted(finder); n >= 0; n = block_wanted(finder)) see_block(finder, block_at(n));
  facts.group_starts = std::move(finder.groups);
  facts.first_gap = finder.first_gap;
  return facts;
}

bool counted_groups_present(std::span<const std::uint8_t> image) {
  // The size test must come first, as taking the first block of a shorter image is undefined.
  if (image.size() < block_size || !is_map_block(const_block_span(image.first(block_size)))) return true;
  const database_facts facts = database_facts_of(image);
  return usage_of(facts).groups >= facts.map_count;
}

void scan_free_blocks(free_block_scan& scan, std::span<const std::uint8_t> blocks, std::int32_t first,
                      std::vector<layout_problem>& problems) {
  for (std::size_t i = 0; i + block_size <= blocks.size(); i += block_size) {
    const const_block_span block(blocks.subspan(i, block_size));
    const std::int32_t n = first + static_cast<std::int32_t>(i / block_size);
    const std::size_t entry = static_cast<std::size_t>(n % blocks_per_group);
    if (entry == 0) {
      // The table is copied either way, so it may be used only while table_known is true.
      scan.table_known = holds_map_block(map_block_state_of(block, n));
      std::copy_n(block.begin() + type_table_offset, type_table_entries, scan.table.begin());
      continue;
    }
    // The table may come from an earlier call, so a chunk can begin in mid-group if the same scan
    // object is passed on.
    if (!scan.table_known || scan.table[entry] != free_block_type) continue;
    if (!all_zero(block))
      add(problems, problem_free_block_not_zero, problem_place::block, n,
          "its type table calls it free, but it is not zero");
  }
}

void scan_zero_blocks(free_block_scan& scan, std::int32_t first, std::int32_t count) {
  // Without this, an empty run at block 512 would still forget the table. A run that stays inside
  // a group leaves it in force for the blocks after it.
  if (count <= 0) return;
  const std::int32_t last = first + count - 1;
  // A group that starts among them starts with no map block.
  if (first % blocks_per_group == 0 || first / blocks_per_group != last / blocks_per_group) scan.table_known = false;
}
