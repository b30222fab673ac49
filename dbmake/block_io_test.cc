/*
 * Tests block transfers on a fake file: where the bytes land, and which message and result each
 * kind of failure gives. open_fake resets the fake and opens a zero-filled file, and the data
 * passes through the shared block buffer.
 */
#include "dbmake/block_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dos/fake/fake_dos.h"
#include "tests/support/byte_compare.h"

using namespace dbmake;

namespace {

dos_handle open_fake(std::size_t blocks) {
  fake_dos::reset();
  fake_dos::add_file("database.dat", std::vector<std::uint8_t>(blocks * block_size, 0));
  return dos_open("database.dat").handle;
}

}  // namespace

TEST(block_io, writes_and_reads_whole_blocks_at_their_positions) {
  const dos_handle file = open_fake(4);
  std::ranges::fill(block_buffer(), 0x5A);
  EXPECT_EQ(step::go_on, write_db_block(file, 2));
  // Cleared so that the 0x5A bytes checked below can only have come from the file.
  std::ranges::fill(block_buffer(), 0);
  EXPECT_EQ(step::go_on, read_db_block(file, 2));
  for (const std::uint8_t b : block_buffer()) ASSERT_EQ(0x5A, b);
  const auto bytes = *fake_dos::file("database.dat");
  EXPECT_EQ(4 * block_size, bytes.size());
  // The neighbours of block 2 must stay zero: the last byte of block 1 and the first of block 3.
  EXPECT_EQ(0, bytes[2 * block_size - 1]);
  EXPECT_EQ(0x5A, bytes[2 * block_size]);
  EXPECT_EQ(0x5A, bytes[3 * block_size - 1]);
  EXPECT_EQ(0, bytes[3 * block_size]);
  EXPECT_EQ("", fake_dos::output());
}

TEST(block_io, each_failure_names_the_whole_block_number) {
  struct failure_case {
    bool write;
    fake_dos::fault what;
    std::size_t at;  // 0: the seek, 1: the transfer
    std::string message;
  };
  // Block 40000 is above 32767, so a number cut to 16 signed bits would print as -25536.
  const failure_case cases[] = {
      {true, fake_dos::fault::refuse, 0, "\r\nSeek error, block 40000"},
      {true, fake_dos::fault::refuse, 1, "\r\nWrite error, block 40000"},
      {true, fake_dos::fault::short_transfer, 1, "\r\nWrite error, block 40000"},
      {false, fake_dos::fault::refuse, 0, "\r\nSeek error, block 40000"},
      {false, fake_dos::fault::refuse, 1, "\r\nRead error, block 40000"},
      {false, fake_dos::fault::short_transfer, 1, "\r\nRead error, block 40000"},
  };
  for (const failure_case& c : cases) {
    const dos_handle file = open_fake(0);
    // Operation 0 is the open in open_fake, which makes the seek 1 and the transfer 2.
    fake_dos::inject(1 + c.at, c.what);
    const step result = c.write ? write_db_block(file, 40000) : read_db_block(file, 40000);
    EXPECT_EQ(step::stop, result) << c.message;
    EXPECT_TRUE(same_bytes(c.message, fake_dos::output()));
  }
}

TEST(block_io, a_read_beyond_the_end_fails) {
  const dos_handle file = open_fake(3);
  // Three blocks are numbered 0 to 2, so block 3 starts exactly at the end: the seek succeeds and
  // the read fails.
  EXPECT_EQ(step::stop, read_db_block(file, 3));
  EXPECT_TRUE(same_bytes("\r\nRead error, block 3", fake_dos::output()));
}
