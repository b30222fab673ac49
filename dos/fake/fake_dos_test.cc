#include "dos/fake/fake_dos.h"

#include <gtest/gtest.h>

#include <array>

#include "dos/console.h"
#include "dos/file.h"
#include "dos/process.h"
#include "tests/support/byte_compare.h"

TEST(fake_dos, injects_refusals_short_transfers_and_kills_by_operation_number) {
  fake_dos::reset();
  fake_dos::add_file("DATA.DAT", std::vector<std::uint8_t>(8, 1));
  fake_dos::inject(1, fake_dos::fault::short_transfer);
  fake_dos::inject(2, fake_dos::fault::refuse, dos_error::write_fault);
  fake_dos::inject(3, fake_dos::fault::kill);
  const open_result opened = dos_open("data.dat");  // 0
  ASSERT_EQ(dos_error::none, opened.error);
  const std::array<std::uint8_t, 4> four{2, 2, 2, 2};
  EXPECT_EQ(2, dos_write(opened.handle, four).count);  // 1: short
  const io_result refused = dos_write(opened.handle, four);  // 2
  EXPECT_EQ(-1, refused.count);
  EXPECT_EQ(dos_error::write_fault, refused.error);
  EXPECT_THROW(dos_seek(opened.handle, 0), fake_dos::killed);  // 3
  EXPECT_TRUE(same_bytes(std::vector<std::uint8_t>{2, 2, 1, 1, 1, 1, 1, 1}, *fake_dos::file("DATA.DAT")));
  EXPECT_EQ(4u, fake_dos::operation_count());
  EXPECT_EQ(2u, fake_dos::count_of(fake_dos::op::write));
}

TEST(fake_dos, a_disk_limit_makes_writes_short) {
  fake_dos::reset();
  fake_dos::set_disk_limit(1500);
  const open_result made = dos_create_new("FULL.DAT");
  const std::vector<std::uint8_t> block(1024, 0);
  EXPECT_EQ(1024, dos_write(made.handle, block).count);
  EXPECT_EQ(476, dos_write(made.handle, block).count);
  EXPECT_EQ(dos_error::write_fault, dos_reserve(made.handle, 0, 4096));
  EXPECT_EQ(dos_error::file_exists, dos_create_new("full.dat").error);
}

TEST(fake_dos, console_is_scripted_and_exit_is_caught) {
  fake_dos::reset();
  fake_dos::set_input("y\r\n");
  std::array<std::uint8_t, 12> record{10};
  EXPECT_EQ(line_input::line, dos_read_line(record));
  EXPECT_EQ(line_input::end_of_input, dos_read_line(record));
  dos_print_message("ok$");
  EXPECT_TRUE(same_bytes("y\rok", fake_dos::output()));
  try {
    dos_exit(3);
    FAIL();
  } catch (const fake_dos::exit_called& e) {
    EXPECT_EQ(3, e.code);
  }
}
