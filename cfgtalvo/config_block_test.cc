/*
 * Runs the config block's functions against a fake DOS and checks the buffer, the file's bytes and
 * the trace of calls. The block lives in globals that the tests share, so a test resets them
 * before it checks anything, mostly through open_fixture. Operations are numbered from the fake's
 * reset: the open is 0, the block's seek 1 and its read 2.
 */
#include "cfgtalvo/config_block.h"

#include <gtest/gtest.h>

#include <vector>

#include "cfgtalvo/test_executable.h"
#include "dos/fake/fake_dos.h"
#include "tests/support/byte_compare.h"

namespace {

constexpr std::string_view exe = "TALVO.EXE";

std::vector<std::uint8_t> buffer_bytes() {
  const auto b = config_buffer();
  return std::vector<std::uint8_t>(b.begin(), b.end());
}

// The fake is emptied first, so its trace starts at this open. A failed ASSERT leaves only this
// helper, not the calling test, and needs the helper to return void.
void open_fixture(std::vector<std::uint8_t> bytes) {
  fake_dos::reset();
  fake_dos::add_file(exe, std::move(bytes));
  reset_config_block();
  ASSERT_EQ(open_executable(exe), block_outcome::success);
}

TEST(config_block, starts_zero_but_the_path_maximum) {
  // Dirties a byte first: on a buffer already zero, a reset that clears nothing would go
  // unnoticed.
  config_buffer()[100] = 9;
  reset_config_block();
  std::vector<std::uint8_t> expected(512, 0);
  expected[362] = 41;
  EXPECT_TRUE(same_bytes(expected, buffer_bytes()));
}

TEST(config_block, reads_the_whole_block_at_its_offset_in_one_transfer) {
  const auto file = test_executable();
  open_fixture(file);
  ASSERT_EQ(read_config_block(), block_outcome::success);
  EXPECT_TRUE(same_bytes(std::vector<std::uint8_t>(file.begin() + block_at, file.begin() + block_at + 512),
                         buffer_bytes()));
  EXPECT_TRUE(config_block_compatible());
  const auto& t = fake_dos::trace();
  // Three entries, the open, the seek and the read, show that no second transfer was made.
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[1].kind, fake_dos::op::seek);
  EXPECT_EQ(t[1].count, 26892);
  EXPECT_EQ(t[2].kind, fake_dos::op::read);
  EXPECT_EQ(t[2].count, 512);
}

TEST(config_block, only_a_whole_block_tagged_five_point_four_is_compatible) {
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
    // The tag fills bytes 15 to 17 of the block, so the file must hold 18 bytes of it. At exactly
    // 18 the tag is whole, yet the block is incompatible because fewer than 512 bytes came.
    if (c.length >= block_at + 18) put_text(file, 15, c.tag);
    open_fixture(file);
    // A short or even empty read is still a success; the count it leaves is what makes the block
    // incompatible.
    ASSERT_EQ(read_config_block(), block_outcome::success);
    EXPECT_EQ(config_block_compatible(), c.compatible) << c.length << " " << c.tag;
  }
  // Bytes after the tag do not matter.
  auto file = test_executable();
  put_text(file, 18, "9.9.9");
  open_fixture(file);
  ASSERT_EQ(read_config_block(), block_outcome::success);
  EXPECT_TRUE(config_block_compatible());
}

TEST(config_block, read_fails_when_the_seek_or_the_read_fails) {
  for (const std::size_t op : {1u, 2u}) {
    open_fixture(test_executable());
    fake_dos::inject(op, fake_dos::fault::refuse, dos_error::read_fault);
    EXPECT_EQ(read_config_block(), block_outcome::failure) << op;
    // The count is zeroed before the seek, so a failed read cannot pass for a whole block.
    EXPECT_FALSE(config_block_compatible()) << op;
  }
}

TEST(config_block, writes_the_whole_buffer_at_its_offset_then_flushes) {
  const auto file = test_executable();
  open_fixture(file);
  ASSERT_EQ(read_config_block(), block_outcome::success);
  config_buffer()[0] = 0xEE;
  config_buffer()[511] = 0xDD;
  ASSERT_EQ(write_config_block(), block_outcome::success);
  // Built from the untouched file, so a write straying outside the block would show.
  auto expected = file;
  expected[block_at] = 0xEE;
  expected[block_at + 511] = 0xDD;
  EXPECT_TRUE(same_bytes(expected, *fake_dos::file(exe)));
  const auto& t = fake_dos::trace();
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[3].kind, fake_dos::op::seek);
  EXPECT_EQ(t[3].count, 26892);
  EXPECT_EQ(t[4].kind, fake_dos::op::write);
  EXPECT_EQ(t[4].count, 512);
  EXPECT_EQ(t[5].kind, fake_dos::op::flush);
}

TEST(config_block, write_fails_unless_the_whole_block_reaches_the_disk) {
  const struct {
    std::size_t op;
    fake_dos::fault what;
  } cases[] = {
      {3, fake_dos::fault::refuse},          // seek
      {4, fake_dos::fault::refuse},          // write
      {4, fake_dos::fault::short_transfer},  // write, half the block
      {5, fake_dos::fault::refuse},          // flush
  };
  for (const auto& c : cases) {
    open_fixture(test_executable());
    ASSERT_EQ(read_config_block(), block_outcome::success);
    fake_dos::inject(c.op, c.what, dos_error::write_fault);
    EXPECT_EQ(write_config_block(), block_outcome::failure) << c.op;
  }
}

TEST(config_block, path_with_a_zero_byte_is_not_opened) {
  fake_dos::reset();
  fake_dos::add_file("A", test_executable());
  reset_config_block();
  // The explicit length keeps the zero byte in the view. File A exists, so a name cut at that byte
  // would open it.
  EXPECT_EQ(open_executable(std::string_view("A\0B", 3)), block_outcome::failure);
  EXPECT_EQ(fake_dos::open_handles(), 0u);
}

TEST(config_block, partition_size_is_little_endian) {
  reset_config_block();
  store_partition_size(0x1234);
  EXPECT_EQ(config_buffer()[28], 0x34);
  EXPECT_EQ(config_buffer()[29], 0x12);
  EXPECT_EQ(stored_partition_size(), 0x1234);
}

}  // namespace
