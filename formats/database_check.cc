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

// The zero entries of a type table, eight at a time, as plain talvoinfo
// counts them in every map block. Adding 0x7F to a byte's low seven bits
// carries into its top bit unless they are all clear, and never into the
// next byte; so the top bit of ~(sum | word | 0x7F...) is set exactly for a
// zero byte. Each byte of `lanes` counts at most 64 of them; the lanes are
// then added in pairs, and the four pairs summed in the top 16 bits by one
// multiplication.
std::uint16_t zero_entries(std::span<const std::uint8_t, type_table_entries> table) {
  static_assert(free_block_type == 0 && type_table_entries / sizeof(std::uint64_t) < 256);
  constexpr std::uint64_t low_bits = 0x7F7F'7F7F'7F7F'7F7F;
  std::uint64_t lanes = 0;
  for (std::size_t i = 0; i < table.size(); i += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, table.data() + i, sizeof word);
    lanes += ~(((word & low_bits) + low_bits) | word | low_bits) >> 7;
  }
  constexpr std::uint64_t even_bytes = 0x00FF'00FF'00FF'00FF;
  const std::uint64_t pairs = (lanes & even_bytes) + ((lanes >> 8) & even_bytes);
  return static_cast<std::uint16_t>((pairs * 0x0001'0001'0001'0001) >> 48);
}

void check_group_start(const map_block_state& s, std::int64_t blocks, std::uint16_t map_count,
                       std::vector<layout_problem>& problems) {
  const std::int64_t group = s.block / blocks_per_group;
  if (!holds_map_block(s)) {
    if (group < map_count)
      add(problems, problem_map_block_missing, problem_place::block, s.block,
          "no map block, though the group is among those block 0 counts (" + number(map_count) + ")");
    return;
  }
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
  if (s.block + blocks_per_group > blocks)
    add(problems, problem_group_cut_short, problem_place::block, s.block,
        "group cut short: the file ends after " + number(blocks - s.block) + " of its " + number(blocks_per_group) +
            " blocks");
}

}  // namespace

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

bool holds_map_block(const map_block_state& state) {
  return state.table_type == map_block_type || state.own_type == map_block_type;
}

bool map_block_sound(const_block_span block) {
  const map_block_state s = map_block_state_of(block, 0);
  return is_map_block(block) && s.free_count == s.free_entries;
}

std::int32_t group_starts_in(std::int64_t length) {
  const std::int64_t blocks = whole_blocks_of(length);
  return static_cast<std::int32_t>((blocks + blocks_per_group - 1) / blocks_per_group);
}

database_usage usage_of(const database_facts& facts) {
  database_usage usage;
  for (const map_block_state& s : facts.group_starts) {
    if (!holds_map_block(s)) continue;
    ++usage.groups;
    usage.free += s.free_entries;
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
  if (facts.directory_own_type && *facts.directory_own_type != directory_block_type)
    add(problems, problem_directory_own_type, problem_place::block, global_directory_block,
        "own type (byte 1020) is " + number(*facts.directory_own_type) + ", not 2 (global directory)");
  for (const map_block_state& s : facts.group_starts) check_group_start(s, blocks, facts.map_count, problems);

  const std::int64_t counted_end = static_cast<std::int64_t>(facts.map_count) * blocks_per_group;
  if (blocks > counted_end)
    add(problems, problem_uncounted_tail, problem_place::block, counted_end,
        "blocks " + number(counted_end) + " to " + number(blocks - 1) + " lie after the groups block 0 counts (" +
            number(facts.map_count) + ")");
  check_whole_blocks(facts.length, problems);
  if (facts.length / block_bytes > max_blocks)
    add(problems, problem_past_last_block, problem_place::block, max_blocks,
        "the file goes on past block " + number(max_blocks - 1) + ", the last a database can address");

  const database_usage usage = usage_of(facts);
  if (facts.map_count != static_cast<std::uint16_t>(usage.groups))
    add(problems, problem_map_count, problem_place::block, first_map_block,
        "map count " + number(facts.map_count) + ", groups found " + number(usage.groups));
  return problems;
}

database_facts database_facts_of(std::span<const std::uint8_t> image) {
  database_facts facts;
  facts.length = static_cast<std::int64_t>(image.size());
  const auto block_at = [&image](std::int64_t n) {
    return const_block_span(image.subspan(static_cast<std::size_t>(n) * block_size, block_size));
  };
  const const_block_span first = block_at(first_map_block);
  facts.map_count = map_count_of(first);
  facts.directory_entry = first[type_table_offset + global_directory_block];
  if (whole_blocks_of(facts.length) > global_directory_block)
    facts.directory_own_type = block_at(global_directory_block)[own_type_offset];
  for (std::int32_t g = 0; g < group_starts_in(facts.length); ++g) {
    const std::int32_t n = g * blocks_per_group;
    facts.group_starts.push_back(map_block_state_of(block_at(n), n));
  }
  return facts;
}

bool counted_groups_present(std::span<const std::uint8_t> image) {
  if (image.size() < block_size || !is_map_block(const_block_span(image.first(block_size)))) return true;
  const std::uint16_t counted = map_count_of(const_block_span(image.first(block_size)));
  for (std::int64_t g = 0; g < counted; ++g) {
    const std::size_t at = static_cast<std::size_t>(g * group_bytes);
    if (image.size() < at + block_size || !is_map_block(const_block_span(image.subspan(at, block_size)))) return false;
  }
  return true;
}

void scan_free_blocks(free_block_scan& scan, std::span<const std::uint8_t> blocks, std::int32_t first,
                      std::vector<layout_problem>& problems) {
  for (std::size_t i = 0; i + block_size <= blocks.size(); i += block_size) {
    const const_block_span block(blocks.subspan(i, block_size));
    const std::int32_t n = first + static_cast<std::int32_t>(i / block_size);
    const std::size_t entry = static_cast<std::size_t>(n % blocks_per_group);
    if (entry == 0) {
      scan.table_known = holds_map_block(map_block_state_of(block, n));
      std::copy_n(block.begin() + type_table_offset, type_table_entries, scan.table.begin());
      continue;
    }
    if (!scan.table_known || scan.table[entry] != free_block_type) continue;
    if (!all_zero(block))
      add(problems, problem_free_block_not_zero, problem_place::block, n,
          "its type table calls it free, but it is not zero");
  }
}

void scan_zero_blocks(free_block_scan& scan, std::int32_t first, std::int32_t count) {
  if (count <= 0) return;
  const std::int32_t last = first + count - 1;
  // A group that starts among them starts with no map block.
  if (first % blocks_per_group == 0 || first / blocks_per_group != last / blocks_per_group) scan.table_known = false;
}
