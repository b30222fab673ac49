/*
 * Runs allocate_blocks against the fake DOS, which records operations and can be made to fail at a
 * chosen one. Each test gets its file from open_at_end, which resets the fake first, so reserve
 * support, disk limits and faults are set after that call. The checks then cover the outcome, the
 * recorded operations and the bytes left in the file.
 */
#include "dbmake/allocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "dos/fake/fake_dos.h"

using namespace dbmake;

namespace {

constexpr std::int64_t kib = 1024;
// 512 blocks, 524288 bytes: the size of one full zero write in append_zeros.
constexpr std::int64_t group = 512 * kib;

// A file of `blocks` blocks of 0xEE, open and positioned at its end.
dos_handle open_at_end(std::int32_t blocks) {
  fake_dos::reset();
  fake_dos::add_file("database.dat", std::vector<std::uint8_t>(static_cast<std::size_t>(blocks * kib), 0xEE));
  const dos_handle file = dos_open("database.dat").handle;
  // allocate_blocks does no seek of its own. When it falls back to writing, the zeros go where the
  // handle stands, so from position 0 they would land on the 0xEE bytes.
  dos_seek(file, blocks * static_cast<std::int32_t>(kib));
  return file;
}

// The old bytes are kept and everything after them is zero.
void expect_old_then_zeros(std::int32_t old_blocks, std::int64_t size) {
  const auto bytes = *fake_dos::file("database.dat");
  // Asserted before the iterators are formed: in a file shorter than the old blocks, old_end would
  // lie past the end of the vector.
  ASSERT_EQ(static_cast<std::size_t>(size), bytes.size());
  const auto old_end = bytes.begin() + old_blocks * kib;
  EXPECT_TRUE(std::all_of(bytes.begin(), old_end, [](std::uint8_t b) { return b == 0xEE; }));
  EXPECT_TRUE(std::all_of(old_end, bytes.end(), [](std::uint8_t b) { return b == 0; }));
}

}  // namespace

TEST(allocate_blocks, reserves_the_whole_range_in_one_call) {
  const dos_handle file = open_at_end(600);
  const std::size_t before = fake_dos::operation_count();
  const allocation result = allocate_blocks(file, 600 * kib, 1024);
  EXPECT_EQ(allocation_outcome::done, result.outcome);
  // Exactly one more operation, so neither a cut nor a write followed the reservation.
  EXPECT_EQ(before + 1, fake_dos::operation_count());
  EXPECT_EQ(fake_dos::op::reserve, fake_dos::trace().back().kind);
  expect_old_then_zeros(600, 600 * kib + 2 * group);
}

TEST(allocate_blocks, appends_zeros_in_large_chunks_where_reserving_is_unsupported) {
  const dos_handle file = open_at_end(600);
  fake_dos::set_reserve_supported(false);
  const allocation result = allocate_blocks(file, 600 * kib, 3 * 512);
  EXPECT_EQ(allocation_outcome::done, result.outcome);
  EXPECT_EQ(3u, fake_dos::count_of(fake_dos::op::write));
  EXPECT_EQ(0u, fake_dos::count_of(fake_dos::op::set_length));  // nothing to undo
  expect_old_then_zeros(600, 600 * kib + 3 * group);
}

TEST(allocate_blocks, a_full_disk_gives_the_exact_first_block_that_did_not_fit) {
  struct full_disk_case {
    bool reserve_supported;
    std::int32_t old_blocks;
    // In bytes, old blocks included. Dividing by 1024 and dropping the rest gives first_missing:
    // 700 * 1024 + 100 bytes hold blocks 0 to 699, and the 100 spare bytes do not make block 700
    // count as written.
    std::int64_t disk_limit;
    std::int32_t first_missing;
  };
  const full_disk_case cases[] = {
      {true, 0, 700 * kib + 100, 700},     {false, 0, 700 * kib + 100, 700},
      {true, 600, 1200 * kib, 1200},        // the last block that fits ends the disk exactly
      {false, 600, 600 * kib + 1023, 600},  // not even one block fits
      {true, 512, 40000 * kib + 1, 40000},
  };
  for (const full_disk_case& c : cases) {
    const dos_handle file = open_at_end(c.old_blocks);
    fake_dos::set_reserve_supported(c.reserve_supported);
    fake_dos::set_disk_limit(c.disk_limit);
    // 51200 new blocks, more than the largest limit here leaves room for, so every case runs out
    // of disk.
    const allocation result = allocate_blocks(file, c.old_blocks * kib, 100 * 512);
    EXPECT_EQ(allocation_outcome::failed, result.outcome);
    EXPECT_EQ(c.first_missing, result.first_missing_block) << c.disk_limit;
    if (c.reserve_supported) {
      // What the refused reservation left behind is cut off before the zeros.
      const auto& t = fake_dos::trace();
      const auto cut = std::find_if(t.begin(), t.end(),
                                    [](const fake_dos::op_record& r) { return r.kind == fake_dos::op::set_length; });
      ASSERT_NE(t.end(), cut);
      EXPECT_EQ(c.old_blocks * kib, cut->count);
      EXPECT_EQ(fake_dos::op::reserve, (cut - 1)->kind);
    }
  }
}

TEST(allocate_blocks, an_old_end_that_cannot_be_restored_fails_at_the_first_new_block) {
  const dos_handle file = open_at_end(512);
  // The count so far is the index of the next operation: the reservation comes at reserve_at and
  // the cut back to the old length right after it.
  const std::size_t reserve_at = fake_dos::operation_count();
  fake_dos::inject(reserve_at, fake_dos::fault::short_transfer);  // part reserved, then write_fault
  fake_dos::inject(reserve_at + 1, fake_dos::fault::refuse);
  const allocation result = allocate_blocks(file, 512 * kib, 512);
  EXPECT_EQ(allocation_outcome::failed, result.outcome);
  EXPECT_EQ(512, result.first_missing_block);
  // With the old end not restored, append_zeros is never entered.
  EXPECT_EQ(0u, fake_dos::count_of(fake_dos::op::write));
}

TEST(allocate_blocks, a_refused_reservation_falls_back_to_writing) {
  const dos_handle file = open_at_end(0);
  // Unlike invalid_function, general_failure makes allocate_blocks set the old length again before
  // it writes.
  fake_dos::inject(fake_dos::operation_count(), fake_dos::fault::refuse, dos_error::general_failure);
  const allocation result = allocate_blocks(file, 0, 512);
  EXPECT_EQ(allocation_outcome::done, result.outcome);
  expect_old_then_zeros(0, group);
}
