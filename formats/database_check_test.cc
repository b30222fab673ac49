/*
 * These tests build database images in memory with the layout's own builders, damage chosen bytes,
 * blocks or lengths, and compare what the checks report with text in the form name@place. Most go
 * from bytes through database_facts_of to check_database. Others set the facts by hand to reach
 * lengths too large to build, or feed blocks to a free_block_scan in pieces. The scan tests depend
 * on order: one scan object must see the blocks in ascending order, because a map block decides
 * how the later blocks of its group are judged.
 */
#include "formats/database_check.h"
#include "formats/problem_names_for_tests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;

// The offset is n x 1024 in 64 bits. The span points into the vector, so it must be used before
// any resize moves the storage.
block_span block_in(bytes& file, std::int64_t n) { return block_span(file.data() + n * block_bytes, block_size); }

// A database as DBMAKE makes it, from the layout's own builders.
bytes new_database(std::int32_t maps) {
  // Starting from zeros makes every block a free block, so only the map blocks and the directory
  // need building.
  bytes file(static_cast<std::size_t>(maps * group_bytes), 0);
  build_first_map_block(block_in(file, 0), maps);
  build_directory_block(block_in(file, 1));
  for (std::int32_t g = 1; g < maps; ++g) build_later_map_block(block_in(file, g * blocks_per_group));
  return file;
}

// Takes the file by value, so the caller's image stays as it was. This repeats what an expansion
// does: new groups at the old end, then the higher count in block 0.
bytes expanded(bytes file, std::int32_t maps) {
  // Taken before the resize, since the old length decides where the new groups start. For one old
  // group this is 512, so two added maps go to blocks 512 and 1024.
  const std::int64_t old_blocks = static_cast<std::int64_t>(file.size()) / block_bytes;
  file.resize(file.size() + static_cast<std::size_t>(maps * group_bytes), 0);
  for (std::int32_t g = 0; g < maps; ++g) build_later_map_block(block_in(file, old_blocks + g * blocks_per_group));
  add_to_map_count(block_in(file, 0), maps);
  return file;
}

// One damaged file and the exact report expected for it. Each problem in the text ends with a
// space, the last one too, and a different order fails the comparison.
struct damage {
  const char* name;
  bytes file;
  std::string problems;  // name@place, in order
};

}  // namespace

// Covers both ways to reach a size: made at once, or made smaller and then expanded. The expanded
// files hold three groups each, from 1 + 2 and 2 + 1.
TEST(database_check, files_as_dbmake_makes_them_are_sound) {
  for (const bytes& file :
       {new_database(1), new_database(3), expanded(new_database(1), 2), expanded(new_database(2), 1)}) {
    const database_facts facts = database_facts_of(file);
    EXPECT_EQ("", names_of(check_database(facts))) << file.size();
    EXPECT_TRUE(counted_groups_present(file));
  }
  const database_usage usage = usage_of(database_facts_of(new_database(3)));
  EXPECT_EQ(3, usage.groups);
  EXPECT_EQ(4, usage.in_use);  // three map blocks and the directory
  // Three groups have 1536 type table entries; less the 4 in use, 1532 are free.
  EXPECT_EQ(3 * 512 - 4, usage.free);
}

// Each case starts from a sound file and makes one kind of damage, so whatever is reported beyond
// the first problem is a consequence of that damage and not noise.
TEST(database_check, names_each_damage_with_its_place) {
  std::vector<damage> damages;
  {
    bytes f = new_database(2);
    // Block 0 now says 3 while the file holds two groups.
    add_to_map_count(block_in(f, 0), 1);
    damages.push_back({"a count one too high", f, "map_count@block 0 "});
  }
  {
    bytes f = new_database(3);
    // Zeroing the map block of the middle group takes away both of its marks. Two map blocks are
    // left against a count of 3, so the count is reported as well, after the missing block.
    build_free_block(block_in(f, 512));
    damages.push_back({"a missing map block", f, "map_block_missing@block 512 map_count@block 0 "});
  }
  {
    bytes f = new_database(2);
    // The count is little-endian, so 511 is stored as FF 01. Clearing the low byte leaves 00 01.
    f[512 * block_size + free_count_offset] = 0x00;  // 511 becomes 256
    damages.push_back({"a wrong free count", f, "free_count@block 512 "});
  }
  {
    bytes f = new_database(2);
    // Entry 7 of this table stands for block 519. The table now has 510 zero entries while the
    // field still says 511.
    f[512 * block_size + 7] = 5;  // a block of the group in use, its count not lowered
    damages.push_back({"a type table entry without its free count", f, "free_count@block 512 "});
  }
  {
    bytes f = new_database(1);
    // One group is 512 x 1024 = 524288 bytes, so the place is the end of the last whole block,
    // where the 100 extra bytes begin.
    f.resize(f.size() + 100, 0);
    damages.push_back({"a torn tail", f, "not_whole_blocks@byte 524288 "});
  }
  {
    bytes f = new_database(1);
    // The tail is whole blocks, so the length is not at fault. Block 512 is zero and not a map
    // block, and the count of 1 still agrees with the file.
    f.resize(f.size() + 100 * block_size, 0);
    damages.push_back({"zero blocks no group counts", f, "uncounted_tail@block 512 "});
  }
  {
    bytes f = new_database(2);
    // The reverse of the first case: the second group is complete with its map block, but block 0
    // says 1. Both the tail and the count are reported.
    add_to_map_count(block_in(f, 0), -1);
    damages.push_back({"a group block 0 does not count", f, "uncounted_tail@block 512 map_count@block 0 "});
  }
  {
    bytes f = new_database(2);
    // The second group keeps its map block and 500 of its 512 blocks. It still counts as a group,
    // so the map count is not reported.
    f.resize(f.size() - 12 * block_size);
    damages.push_back({"a group cut short", f, "group_cut_short@block 512 "});
  }
  {
    bytes f = new_database(2);
    // Byte 0 still says map block. One mark is enough to report a damaged map block here rather
    // than a missing one.
    f[512 * block_size + own_type_offset] = 0;
    damages.push_back({"a map block without its own type", f, "map_block_own_type@block 512 "});
  }
  {
    bytes f = new_database(2);
    // The entry changes from 1 to 3, both non-zero, so the number of free entries stays 511 and
    // the free count is not reported.
    f[512 * block_size] = 3;
    damages.push_back({"a map block that lists itself as another type", f, "map_block_table_type@block 512 "});
  }
  {
    bytes f = new_database(1);
    // Clearing the entry for block 1 also makes 511 zero entries in block 0 against its free count
    // of 510, hence the third problem.
    f[1] = 0;
    f[block_size + own_type_offset] = 7;
    damages.push_back(
        {"a global directory lost", f, "directory_entry@block 0 directory_own_type@block 1 free_count@block 0 "});
  }
  for (const damage& d : damages) EXPECT_EQ(d.problems, names_of(check_database(database_facts_of(d.file)))) << d.name;
}

// The stored count has 16 bits, so the facts are changed directly here to try values against a
// file of one group.
TEST(database_check, the_map_count_is_compared_modulo_65536) {
  database_facts facts = database_facts_of(new_database(1));
  facts.map_count = 1;
  EXPECT_FALSE(has_problem(check_database(facts), problem_map_count));
  facts.map_count = 0;  // 65537 groups could not be addressed, but the count alone wraps
  EXPECT_TRUE(has_problem(check_database(facts), problem_map_count));
}

// A group start counts only when its whole 1024-byte map block is in the file: 1023 bytes give
// none, 1024 give one. The number stops at max_maps, 4096, however long the file is.
TEST(database_check, group_starts_stop_at_the_last_addressable_block) {
  EXPECT_EQ(0, group_starts_in(0));
  EXPECT_EQ(0, group_starts_in(1023));
  EXPECT_EQ(1, group_starts_in(1024));
  EXPECT_EQ(1, group_starts_in(group_bytes));
  EXPECT_EQ(2, group_starts_in(group_bytes + 1024));
  EXPECT_EQ(max_maps, group_starts_in(std::int64_t{max_blocks} * block_bytes));
  EXPECT_EQ(max_maps, group_starts_in(std::int64_t{max_blocks} * block_bytes * 2));
  // Facts filled by hand spare the test a file of more than 2 GiB. The length is one block more
  // than signed 32-bit positions can address.
  database_facts facts;
  facts.length = (std::int64_t{max_blocks} + 1) * block_bytes;
  facts.map_count = 0;
  facts.directory_entry = directory_block_type;
  EXPECT_TRUE(has_problem(check_database(facts), problem_past_last_block));
}

TEST(database_check, counted_groups_present_follows_block_0s_count) {
  bytes f = new_database(3);
  EXPECT_TRUE(counted_groups_present(f));
  // Block 1024 starts the third group, which the count of 3 includes, so a counted group is now
  // missing.
  build_free_block(block_in(f, 1024));
  EXPECT_FALSE(counted_groups_present(f));
  // With a count of 2 the zeroed third group is no longer asked for.
  add_to_map_count(block_in(f, 0), -1);
  EXPECT_TRUE(counted_groups_present(f));
  // The count goes from 2 to 4, but the file has room for three groups.
  add_to_map_count(block_in(f, 0), 2);  // past the end
  EXPECT_FALSE(counted_groups_present(f));
  build_free_block(block_in(f, 0));  // no database: nothing counted
  EXPECT_TRUE(counted_groups_present(f));
}

// A byte in a free block is a problem; the same byte in a block in use is data. The result must
// not depend on how the file is cut up.
TEST(database_check, free_blocks_must_be_zero_whatever_the_chunks) {
  bytes f = new_database(2);
  f[5 * block_size + 100] = 1;     // free in group 0
  f[600 * block_size + 1023] = 9;  // free in group 1
  f[1 * block_size + 3] = 4;       // the directory is not free
  f[512 * block_size + 9] = 6;     // a type table byte of block 512's group: in use
  f[521 * block_size] = 1;         // ... block 521, now in use
  // With chunks of one block, a map block arrives in an earlier call than the blocks it describes,
  // so the scan has to remember it. 1024 blocks in threes leave a last chunk of one block, which
  // the std::min below allows for.
  for (const std::size_t chunk : {block_size, 3 * block_size, f.size()}) {
    free_block_scan scan;
    std::vector<layout_problem> problems;
    for (std::size_t at = 0; at < f.size(); at += chunk)
      scan_free_blocks(scan, std::span(f).subspan(at, std::min(chunk, f.size() - at)),
                       static_cast<std::int32_t>(at / block_size), problems);
    EXPECT_EQ("free_block_not_zero@block 5 free_block_not_zero@block 600 ", names_of(problems)) << chunk;
  }
}

// The free entries must equal a plain count of zero bytes. Values such as 0x80 and 0x01 next to a
// zero are the ones that upset counting several bytes at a time.
TEST(database_check, free_entries_count_every_zero_of_the_table_whatever_the_bytes_beside_it) {
  block_image block{};
  // Adding i / 8 shifts the pattern from one group of eight bytes to the next. A given position,
  // say the first, takes pattern entries 0, 6, 5, 4 and so on, and so meets all seven.
  for (std::size_t i = 0; i < type_table_entries; ++i)  // zeros beside 0x80, 0x7F, 0xFF, 0x01 in every lane
    block[i] = std::array<std::uint8_t, 7>{0, 0x80, 0, 0x7F, 0xFF, 0x01, 0}[(i * 5 + i / 8) % 7];
  block[type_table_entries] = 0;  // past the table: never counted
  const auto expected = std::count(block.begin(), block.begin() + type_table_entries, 0);
  EXPECT_EQ(expected, map_block_state_of(block, 0).free_entries);
  // All 512 entries zero is the largest count there can be, and it does not fit in a byte.
  std::fill_n(block.begin(), type_table_entries, 0);
  EXPECT_EQ(type_table_entries, map_block_state_of(block, 0).free_entries);
  // Only the top bit of each byte is set, so a test that drops that bit would take them for zeros.
  std::fill_n(block.begin(), type_table_entries, 0x80);
  EXPECT_EQ(0, map_block_state_of(block, 0).free_entries);
}

TEST(database_check, zero_runs_taken_unread_give_what_reading_them_gives) {
  // Each zero run stands for a hole a reader skips; a non-zero free block
  // lies in between, and one group's map block is in a run.
  bytes f = new_database(4);
  f[700 * block_size + 5] = 3;                                // free, in group 1, data
  f[1900 * block_size + 1] = 3;                               // free, in group 3, data
  // Without its marks block 1024 is no map block, so nothing says which blocks of group 2 are
  // free. That is why the 8 in block 1100 is not expected in the report.
  std::fill_n(f.begin() + 1024 * block_size, block_size, 0);  // group 2's map block: zero
  f[1100 * block_size] = 8;                                   // group 2's blocks are not checked
  struct run {
    std::int32_t first, count;
  };
  // The runs cover a stop just before a map block and a start just after it, a group start inside
  // a run, a run of one map block, and a run up to the end of the file, 1901 + 147 = 2048.
  for (const std::vector<run>& holes :
       {std::vector<run>{{2, 510}, {513, 100}}, std::vector<run>{{600, 50}, {1000, 100}},  // a group start among them
        std::vector<run>{{1024, 1}}, std::vector<run>{{1901, 147}}}) {
    free_block_scan scan;
    std::vector<layout_problem> problems;
    std::int32_t at = 0;
    // Reads the blocks from `at` up to but not including `end`. It leaves `at` alone; the loop
    // moves it past the hole.
    const auto read_to = [&](std::int32_t end) {
      scan_free_blocks(scan,
                       std::span(f).subspan(static_cast<std::size_t>(at) * block_size,
                                            static_cast<std::size_t>(end - at) * block_size),
                       at, problems);
    };
    for (const run& h : holes) {
      // Checks the test's own data: a hole over a non-zero block would make the comparison
      // meaningless.
      for (std::int32_t n = h.first; n < h.first + h.count; ++n)
        ASSERT_TRUE(std::all_of(block_in(f, n).begin(), block_in(f, n).end(), [](std::uint8_t b) { return b == 0; }));
      read_to(h.first);
      // Only block numbers are passed. The scan must act as if it had read zeros, also where the
      // run holds the start of a group.
      scan_zero_blocks(scan, h.first, h.count);
      at = h.first + h.count;
    }
    // After the last hole of the fourth set `at` is already 2048, and this reads an empty span.
    read_to(static_cast<std::int32_t>(f.size() / block_size));
    EXPECT_EQ("free_block_not_zero@block 700 free_block_not_zero@block 1900 ", names_of(problems)) << holes[0].first;
  }
}

TEST(database_check, map_block_sound_needs_both_marks_and_the_right_count) {
  block_image block{};
  build_later_map_block(block);
  EXPECT_TRUE(map_block_sound(block));
  // Block 10 of the group is now in use, so 510 entries are free while the count still says 511.
  block[10] = 2;
  EXPECT_FALSE(map_block_sound(block));
  // Restored so that the next check fails for the own type alone.
  block[10] = 0;
  block[own_type_offset] = 0;
  EXPECT_FALSE(map_block_sound(block));
}
