/*
 * Runs the open, read and save of the configuration block against a fake file system that records
 * each operation and can make a chosen one fail. The tests compare the outcome, the bytes left in
 * the file and, where order matters, the recorded trace. To fail one step, a test first rehearses
 * a whole save to learn that step's index, then opens a fresh fixture and injects the fault there.
 * This works only while both runs do the same operations in the same order up to that step.
 */
#include "cfgtalvo/block_io.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "dos/fake/fake_dos.h"
#include "tests/fixtures/test_executable.h"
#include "tests/support/byte_compare.h"

using namespace cfgtalvo;

namespace {

using fixtures::executable::block_at;
using fixtures::executable::executable_length;
using fixtures::executable::put_text;
using fixtures::executable::test_executable;

constexpr std::string_view exe = "TALVO.EXE";

// Copies the buffer, so the result stays as it was when later calls change the block.
std::vector<std::uint8_t> buffer_bytes() {
  const auto b = config_buffer();
  return std::vector<std::uint8_t>(b.begin(), b.end());
}

// Leaves the executable open and locked with two operations recorded, the open and the lock, and
// the block not yet read. Indices in the trace count from that open.
void open_fixture(const std::vector<std::uint8_t>& bytes) {
  fake_dos::reset();
  fake_dos::add_file(exe, bytes);
  reset_config_block();
  ASSERT_EQ(step::go_on, open_executable(exe));
}

// Where the n-th operation of `kind` falls when the block is read and saved,
// with `earlier` faults (operation index, fault) injected first.
std::size_t index_in_a_save(fake_dos::op kind, std::size_t n,
                            const std::vector<std::pair<std::size_t, fake_dos::fault>>& earlier = {}) {
  // Starts from a fresh fixture, so running this discards whatever a test had open; callers work
  // out their indices before they open their own.
  open_fixture(test_executable());
  // Earlier faults have to be in place before the rehearsal, since a fault can change which
  // operations follow it.
  for (const auto& [at, what] : earlier) fake_dos::inject(at, what);
  read_config_block();
  config_buffer()[0] = 0xEE;
  write_config_block();
  // n counts from 0. If the save made no such operation, value() throws and the test fails instead
  // of using a wrong index.
  return fake_dos::nth(kind, n).value();
}

TEST(config_block, starts_zero_but_the_path_maximum) {
  // Dirties a byte first, so that a reset which did nothing would be caught.
  config_buffer()[100] = 9;
  reset_config_block();
  std::vector<std::uint8_t> expected(512, 0);
  // Byte 362 is the path maximum, the one byte that does not start at zero.
  expected[362] = 41;
  EXPECT_TRUE(same_bytes(expected, buffer_bytes()));
}

TEST(config_block, reads_the_whole_block_at_its_offset_in_one_transfer) {
  const auto file = test_executable();
  open_fixture(file);
  ASSERT_EQ(step::go_on, read_config_block());
  EXPECT_TRUE(
      same_bytes(std::vector<std::uint8_t>(file.begin() + block_at, file.begin() + block_at + 512), buffer_bytes()));
  EXPECT_TRUE(config_block_compatible());
  const auto& t = fake_dos::trace();
  // Open, lock, seek and read: exactly four operations, so a block fetched in several pieces would
  // fail here.
  ASSERT_EQ(4u, t.size());
  EXPECT_EQ(fake_dos::op::lock, t[1].kind);  // the block's bytes, from the open on
  EXPECT_EQ(512, t[1].count);
  EXPECT_EQ(fake_dos::op::seek, t[2].kind);
  EXPECT_EQ(26892, t[2].count);
  EXPECT_EQ(fake_dos::op::read, t[3].kind);
  EXPECT_EQ(512, t[3].count);
}

TEST(config_block, only_a_whole_block_tagged_five_point_four_is_compatible) {
  // The tag takes bytes 15 to 17 of the block. A file of block_at + 18 bytes therefore holds the
  // whole tag and is still refused, because the block itself is cut short.
  const struct {
    std::size_t length;
    std::string_view tag;
    bool compatible;
  } cases[] = {
      {executable_length, "5.4", true},
      {block_at + 512, "5.4", true},
      {executable_length, "5,4", false},
      {executable_length, "6.0", false},
      {executable_length, "5.3", false},
      {block_at + 511, "5.4", false},  // cut short inside the block
      {block_at + 18, "5.4", false},
      {block_at + 16, "5.4", false},
      {block_at, "", false},
      {100, "", false},
  };
  for (const auto& c : cases) {
    auto file = test_executable(c.length);
    // Shorter files have no room for all three bytes of the tag, so nothing is put there.
    if (c.length >= block_at + 18) put_text(file, 15, c.tag);
    open_fixture(file);
    // A short read is no error, even for the 100-byte file that ends before the block begins: it
    // goes on with fewer bytes, and config_block_compatible does the refusing.
    ASSERT_EQ(step::go_on, read_config_block());
    EXPECT_EQ(c.compatible, config_block_compatible()) << c.length << " " << c.tag;
  }
  // Bytes after the tag do not matter.
  auto file = test_executable();
  put_text(file, 18, "9.9.9");
  open_fixture(file);
  ASSERT_EQ(step::go_on, read_config_block());
  EXPECT_TRUE(config_block_compatible());
}

TEST(config_block, read_fails_when_the_seek_or_the_read_fails) {
  // Both indices are worked out before the loop body runs, so the rehearsals do not disturb the
  // fixture opened in it.
  for (const std::size_t op : {index_in_a_save(fake_dos::op::seek, 0), index_in_a_save(fake_dos::op::read, 0)}) {
    open_fixture(test_executable());
    fake_dos::inject(op, fake_dos::fault::refuse, dos_error::read_fault);
    EXPECT_EQ(step::stop, read_config_block()) << op;
    // read_config_block sets its byte count to 0 before it seeks, so after a failure the block
    // counts as empty, whatever the buffer holds.
    EXPECT_FALSE(config_block_compatible()) << op;
  }
}

TEST(config_block, writes_the_whole_buffer_at_its_offset_then_flushes) {
  const auto file = test_executable();
  open_fixture(file);
  ASSERT_EQ(step::go_on, read_config_block());
  // The first and the last byte are changed, so a transfer that is too short or starts at the
  // wrong place shows up.
  config_buffer()[0] = 0xEE;
  config_buffer()[511] = 0xDD;
  ASSERT_EQ(save_outcome::saved, write_config_block());
  auto expected = file;
  expected[block_at] = 0xEE;
  expected[block_at + 511] = 0xDD;
  // Compares the whole file, which also proves that the bytes around the block are untouched.
  EXPECT_TRUE(same_bytes(expected, *fake_dos::file(exe)));
  // Read again first, to see that nobody changed it meanwhile.
  const auto& t = fake_dos::trace();
  // Four operations from the open and the read, then six from the save: seek, read, seek, write,
  // flush, close.
  ASSERT_EQ(10u, t.size());
  EXPECT_EQ(fake_dos::op::seek, t[4].kind);
  EXPECT_EQ(fake_dos::op::read, t[5].kind);
  EXPECT_EQ(fake_dos::op::seek, t[6].kind);
  EXPECT_EQ(26892, t[6].count);
  EXPECT_EQ(fake_dos::op::write, t[7].kind);
  EXPECT_EQ(512, t[7].count);
  EXPECT_EQ(fake_dos::op::flush, t[8].kind);
  EXPECT_EQ(fake_dos::op::close, t[9].kind);  // and the save is told only after it
  EXPECT_EQ(0u, fake_dos::open_handles());
}

TEST(config_block, a_close_that_fails_after_the_flush_is_told_as_not_saved) {
  // The rehearsed save succeeds, so its first close is the one that ends the save.
  const std::size_t close = index_in_a_save(fake_dos::op::close, 0);
  open_fixture(test_executable());
  ASSERT_EQ(step::go_on, read_config_block());
  config_buffer()[0] = 0xEE;
  fake_dos::inject(close, fake_dos::fault::refuse, dos_error::write_fault);
  // The write and the flush went well here, so the close alone decides the outcome.
  EXPECT_EQ(save_outcome::not_saved, write_config_block());
  EXPECT_TRUE(fake_dos::errors().ends_with(": TALVO.EXE: Write fault\n")) << fake_dos::errors();
}

TEST(config_block, a_save_that_fails_puts_the_block_as_read_back) {
  // Each row rehearses a clean save for its index. The first three rows fail before any byte is
  // written. A write cut at half moves 256 bytes, and just those 256 are put back; a refused flush
  // comes after all 512, so the whole block is put back.
  const struct {
    std::size_t op;
    fake_dos::fault what;
    save_outcome outcome;
  } cases[] = {
      {index_in_a_save(fake_dos::op::seek, 1), fake_dos::fault::refuse, save_outcome::not_saved},  // to read again
      {index_in_a_save(fake_dos::op::read, 1), fake_dos::fault::short_transfer, save_outcome::not_saved},
      {index_in_a_save(fake_dos::op::seek, 2), fake_dos::fault::refuse, save_outcome::not_saved},  // to write
      {index_in_a_save(fake_dos::op::write, 0), fake_dos::fault::refuse, save_outcome::not_saved},
      {index_in_a_save(fake_dos::op::write, 0), fake_dos::fault::short_transfer, save_outcome::not_saved},  // half
      {index_in_a_save(fake_dos::op::flush, 0), fake_dos::fault::refuse, save_outcome::not_saved},
  };
  for (const auto& c : cases) {
    open_fixture(test_executable());
    ASSERT_EQ(step::go_on, read_config_block());
    // The edit makes the buffer differ from the file, so a missing put-back would be seen in the
    // comparison below.
    config_buffer()[0] = 0xEE;
    fake_dos::inject(c.op, c.what, dos_error::write_fault);
    EXPECT_EQ(c.outcome, write_config_block()) << c.op;
    EXPECT_TRUE(same_bytes(test_executable(), *fake_dos::file(exe))) << c.op;
  }
  // And when even that fails, it says so.
  const std::size_t write = index_in_a_save(fake_dos::op::write, 0);
  // The short write has to be part of this rehearsal. After it the save skips its own flush, so
  // the first flush recorded is the one that follows the put-back, and it comes later than the
  // flush of a clean save.
  const std::size_t put_back_flush =
      index_in_a_save(fake_dos::op::flush, 0, {{write, fake_dos::fault::short_transfer}});
  open_fixture(test_executable());
  ASSERT_EQ(step::go_on, read_config_block());
  fake_dos::inject(write, fake_dos::fault::short_transfer);
  fake_dos::inject(put_back_flush, fake_dos::fault::refuse);
  // The buffer was not edited, so the file's bytes would prove nothing here; the outcome rests on
  // the refused flush alone.
  EXPECT_EQ(save_outcome::not_put_back, write_config_block());
}

TEST(config_block, a_block_another_program_changed_meanwhile_is_not_written_over) {
  open_fixture(test_executable());
  ASSERT_EQ(step::go_on, read_config_block());
  // This edit and the other program's are at different bytes, 5 and 100. The save is refused all
  // the same, because the whole block is compared.
  config_buffer()[5] = 3;
  fake_dos::change_file(exe, block_at + 100, {0x42});
  EXPECT_EQ(save_outcome::changed_meanwhile, write_config_block());
  // Counting the writes shows that the file was left alone, not written and then put back.
  EXPECT_EQ(0u, fake_dos::count_of(fake_dos::op::write));
  EXPECT_EQ(0x42, (*fake_dos::file(exe))[block_at + 100]);
}

TEST(config_block, another_run_holding_the_block_keeps_it) {
  fake_dos::reset();
  fake_dos::add_file(exe, test_executable());
  // open_fixture cannot be used here, since it asserts that the open succeeds.
  fake_dos::hold_lock(exe);
  reset_config_block();
  EXPECT_EQ(step::stop, open_executable(exe));
  // The file is opened before the lock is tried, so a refused lock has to close it again.
  EXPECT_EQ(0u, fake_dos::open_handles());
  EXPECT_TRUE(fake_dos::errors().ends_with(": TALVO.EXE: in use by another run\n")) << fake_dos::errors();
}

TEST(config_block, path_with_a_zero_byte_is_not_opened) {
  fake_dos::reset();
  // A file named "A" exists on purpose: a path cut at its zero byte would find it and open it.
  fake_dos::add_file("A", test_executable());
  reset_config_block();
  // The length is given because a string_view made from the literal alone would stop at the zero
  // byte and ask for plain "A".
  EXPECT_EQ(step::stop, open_executable(std::string_view("A\0B", 3)));
  EXPECT_EQ(0u, fake_dos::open_handles());
}

TEST(config_block, partition_size_is_little_endian) {
  reset_config_block();
  store_partition_size(0x1234);
  // The single bytes are checked because storing and reading back would agree in either byte
  // order. For 0x1234 the low byte 0x34 goes to 28 and the high byte 0x12 to 29.
  EXPECT_EQ(0x34, config_buffer()[28]);
  EXPECT_EQ(0x12, config_buffer()[29]);
  EXPECT_EQ(0x1234, stored_partition_size());
}

}  // namespace
