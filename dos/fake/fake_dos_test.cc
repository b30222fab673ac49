#include "dos/fake/fake_dos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "dos/console.h"
#include "dos/file.h"
#include "dos/process.h"
#include "dos/report.h"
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
  EXPECT_EQ(2, dos_write(opened.handle, four).count);        // 1: short
  const io_result refused = dos_write(opened.handle, four);  // 2
  EXPECT_EQ(-1, refused.count);
  EXPECT_EQ(dos_error::write_fault, refused.error);
  EXPECT_THROW(dos_seek(opened.handle, 0), fake_dos::killed);  // 3
  EXPECT_TRUE(same_bytes(std::vector<std::uint8_t>{2, 2, 1, 1, 1, 1, 1, 1}, *fake_dos::file("DATA.DAT")));
  EXPECT_EQ(4u, fake_dos::operation_count());
  EXPECT_EQ(2u, fake_dos::count_of(fake_dos::op::write));
}

TEST(fake_dos, tells_runs_of_zeros_as_holes_by_its_unit) {
  fake_dos::reset();
  std::vector<std::uint8_t> bytes(5 * 4096 + 100, 0);
  bytes[4096 + 7] = 1;
  bytes[3 * 4096] = 1;
  bytes[4 * 4096 + 5] = 1;
  fake_dos::add_file("F", bytes);
  const open_result f = dos_open_for_reading("F");
  const auto extent = [&](std::int64_t from, std::int64_t end) {
    const data_extent d = dos_next_data(f.handle, from, end);
    return std::array<std::int64_t, 2>{d.start, d.end};
  };
  using pair = std::array<std::int64_t, 2>;
  EXPECT_EQ((pair{4096, 8192}), extent(0, 1 << 20));
  EXPECT_EQ((pair{5000, 8192}), extent(5000, 1 << 20));  // from inside the data on
  EXPECT_EQ((pair{3 * 4096, 5 * 4096}), extent(8192, 1 << 20));
  EXPECT_EQ((pair{3 * 4096, 3 * 4096 + 10}), extent(8192, 3 * 4096 + 10));
  EXPECT_EQ((pair{1 << 20, 1 << 20}), extent(5 * 4096, 1 << 20));  // the tail is zeros: a hole
  fake_dos::set_hole_unit(0);
  EXPECT_EQ((pair{0, 5 * 4096 + 100}), extent(0, 1 << 20));
  std::array<std::uint8_t, 4> in{};
  EXPECT_EQ(4, dos_read_at(f.handle, 4096 + 6, in).count);
  EXPECT_EQ(1, in[1]);
  EXPECT_EQ(6u, fake_dos::count_of(fake_dos::op::find_data));
  EXPECT_EQ(1u, fake_dos::count_of(fake_dos::op::read_at));
}

TEST(fake_dos, a_disk_limit_makes_writes_short) {
  fake_dos::reset();
  fake_dos::set_disk_limit(1500);
  const open_result made = dos_create_new("FULL.DAT");
  const std::vector<std::uint8_t> block(1024, 0);
  EXPECT_EQ(1024, dos_write(made.handle, block).count);
  // The short count's reason is the full disk's, not that of a refusal before it.
  EXPECT_EQ(dos_error::path_not_found, dos_open("LIB+1.DAT").error);
  EXPECT_EQ(476, dos_write(made.handle, block).count);
  dos_report_last_error("FULL.DAT");
  EXPECT_EQ("program: FULL.DAT: Write fault\n", fake_dos::errors());
  EXPECT_EQ(dos_error::write_fault, dos_reserve(made.handle, 0, 4096));
  EXPECT_EQ(dos_error::file_exists, dos_create_new("full.dat").error);
}

TEST(fake_dos, console_is_scripted_and_exit_is_caught) {
  fake_dos::reset();
  fake_dos::set_input("y\r\n");
  std::array<std::uint8_t, 12> record{10};
  EXPECT_EQ(line_outcome::line, dos_read_buffered_line(record));
  EXPECT_EQ(line_outcome::end_of_input, dos_read_buffered_line(record));
  dos_print_message("ok$");
  EXPECT_TRUE(same_bytes("y\rok", fake_dos::output()));
  try {
    dos_exit(3);
    FAIL();
  } catch (const fake_dos::exit_called& e) {
    EXPECT_EQ(3, e.code);
  }
}

TEST(fake_dos, maps_drives_and_refuses_names_as_the_real_layer_does) {
  fake_dos::reset();
  fake_dos::add_directory("SRV");
  fake_dos::map_drive('c', "SRV");
  const open_result made = dos_create_new("C:routines.dat");
  ASSERT_EQ(dos_error::none, made.error);
  dos_close(made.handle);
  EXPECT_TRUE(fake_dos::file("SRV/ROUTINES.DAT"));
  EXPECT_EQ(dos_error::none, dos_open("c:\\ROUTINES.DAT").error);
  EXPECT_FALSE(fake_dos::file("C:ROUTINES.DAT"));

  // Refused as a create after a failed open is, so that a program's
  // existence test falls through to a create that is refused too.
  for (const auto& [path, reason] :
       {std::pair{"D:ROUTINES.DAT", "drive D: is not mapped (set TALVO_DRIVE_D)"},
        std::pair{"LIB+1.DAT", "invalid file name"}, std::pair{"C:\\   ", "invalid file name"},
        std::pair{"C:\\NUL.DAT", "names a device (CON, PRN, AUX, NUL, COM1-COM4, LPT1-LPT3), not a file"}}) {
    SCOPED_TRACE(path);
    const std::size_t before = fake_dos::operation_count();
    EXPECT_EQ(dos_error::path_not_found, dos_open(path).error);
    EXPECT_EQ(dos_error::path_not_found, dos_create_new(path).error);
    EXPECT_EQ(dos_error::path_not_found, dos_remove(path));
    EXPECT_EQ(before + 3, fake_dos::operation_count());  // each still counts as an operation
    const std::size_t reported = fake_dos::errors().size();
    dos_report_last_error(path);
    EXPECT_EQ(std::string("program: ") + path + ": " + reason + "\n", fake_dos::errors().substr(reported));
  }
  EXPECT_EQ(1u, fake_dos::current_disk().files.size());
}

// The campaigns replay these states, so two changes pending at once must
// give every combination a power cut can leave: both lost, both kept, and
// each one lost while the other reached the disk.
TEST(fake_dos, a_power_cut_may_lose_either_of_two_pending_changes) {
  fake_dos::reset();
  fake_dos::add_file("A.DAT", as_bytes("aaaa"));
  const open_result a = dos_open("A.DAT");
  ASSERT_EQ(dos_error::none, a.error);
  dos_seek(a.handle, 0);
  dos_write(a.handle, as_bytes("AA"));  // pending: data
  const open_result b = dos_create_new("B.DAT");
  ASSERT_EQ(dos_error::none, b.error);  // pending: a new name

  const auto state = [](std::string_view a_bytes, bool b_named) {
    fake_dos::disk_image image;
    image.files["A.DAT"] = as_bytes(a_bytes);
    if (b_named) image.files["B.DAT"] = {};
    return image;
  };
  const std::vector<fake_dos::disk_image> states = fake_dos::crash_states();
  for (const auto& [a_bytes, b_named] :
       {std::pair{"aaaa", false}, std::pair{"AAaa", true}, std::pair{"aaaa", true}, std::pair{"AAaa", false}}) {
    SCOPED_TRACE(std::string(a_bytes) + (b_named ? " with B.DAT" : " without B.DAT"));
    EXPECT_NE(states.end(), std::find(states.begin(), states.end(), state(a_bytes, b_named)));
  }
  dos_flush(a.handle);
  dos_flush_directory_of("B.DAT");
  EXPECT_EQ(1u, fake_dos::crash_states().size());  // nothing pending: one state only
  dos_close(a.handle);
  dos_close(b.handle);
}

// A removal that must outlast a power cut: the name is gone from every
// state the disk can be left in, whether or not it was there.
TEST(fake_dos, a_lasting_removal_leaves_no_state_with_the_name) {
  fake_dos::reset();
  fake_dos::add_file("A.DAT", as_bytes("aaaa"));
  EXPECT_EQ(dos_error::none, dos_remove_lasting("A.DAT"));
  EXPECT_EQ(dos_error::none, dos_remove_lasting("A.DAT"));  // already gone
  EXPECT_EQ(2u, fake_dos::count_of(fake_dos::op::flush_directory));
  const std::vector<fake_dos::disk_image> states = fake_dos::crash_states();
  ASSERT_EQ(1u, states.size());
  EXPECT_EQ(0u, states.front().files.count("A.DAT"));

  fake_dos::add_file("B.DAT", as_bytes("bbbb"));
  fake_dos::inject(fake_dos::operation_count(), fake_dos::fault::refuse, dos_error::access_denied);
  EXPECT_EQ(dos_error::access_denied, dos_remove_lasting("B.DAT"));
  EXPECT_EQ(2u, fake_dos::count_of(fake_dos::op::flush_directory));  // nothing removed, nothing to flush
  EXPECT_TRUE(fake_dos::file("B.DAT").has_value());
}
