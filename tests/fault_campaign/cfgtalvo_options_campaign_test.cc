// cfgtalvo --set and --import with every file operation failed in turn:
// refused, cut short, and the process killed there, each disk a power cut
// could leave run again. The executable is always as before or as after.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cfgtalvo/options.h"
#include "dos/fake/fake_dos.h"
#include "tests/fault_campaign/campaign.h"
#include "tests/fixtures/test_executable.h"
#include "tests/support/byte_compare.h"

namespace {

using fixtures::executable::block_at;
using fixtures::executable::put_block;
using fixtures::executable::put_text;
using fixtures::executable::stored_path_end;
using fixtures::executable::test_executable;

using bytes = std::vector<std::uint8_t>;
using campaign::fault;

// Makes one clean run of a command line to record its file operations, then repeats the run with a
// fault injected at each of them in turn. Every run starts from the same in-memory disk, and its
// result is compared with two whole images, the untouched test executable and the one built with
// all seven changes. A cut run is followed by a second run on each disk the cut could leave, which
// must finish the job or find it done.
const std::string exe = "TALVO.EXE";
const std::string settings_file = "talvo.conf";
// The same seven settings as in set_line, so that one expected image and one message serve both
// command lines; change them together.
const std::string settings =
    "partition_size=4096\nio_drive=*\nroutine_file_path=c:\\new\\rout.dat\nclear_screen=1BH,27,0FFH\n"
    "auto_execute=D ^X\ncontrol_c_breaking=off\nsignificant_digits=14\n";

// Holds views, not copies: exe has to be defined above and outlive this list.
const std::vector<std::string_view> set_line{
    "--set", "partition_size=4096",      "--set", "io_drive=*",        "--set", "routine_file_path=c:\\new\\rout.dat",
    "--set", "clear_screen=1BH,27,0FFH", "--set", "auto_execute=D ^X", "--set", "control_c_breaking=off",
    "--set", "significant_digits=14",    exe};
const std::vector<std::string_view> import_line{"--import", settings_file, exe};

// The test executable as those seven changes leave it.
bytes after() {
  bytes file = test_executable();
  file[block_at + stored_path_end] = 0;  // the old pathname's end
  // Low byte first: 4096 is 0x1000, stored as 00 10.
  put_block(file, 28, {0x00, 0x10});
  put_block(file, 5, {254});
  put_block(file, 363, {15});
  // The length is given because a view made from the literal alone would stop at the NUL: 15
  // characters, as counted at 363, and the NUL make 16.
  put_text(file, 364, std::string_view("C:\\NEW\\ROUT.DAT\0", 16));
  put_block(file, 6, {3, 0x1B, 27, 0xFF});
  // The 4 counts the characters of "D ^X"; the carriage return after them is not counted.
  put_block(file, 103, {1, 4});
  put_text(file, 105, "D ^X\r");
  put_block(file, 361, {0});
  put_block(file, 13, {14});
  return file;
}

void prepare() {
  fake_dos::reset();
  fake_dos::add_file(exe, test_executable());
  fake_dos::add_file(settings_file, as_bytes(settings));
}

campaign::rerun run_with(const std::vector<std::string_view>& line) {
  return campaign::run_again("", [&line] { return cfgtalvo::run_command_line(line); });
}

// A missing file reads as empty, which matches neither image and so fails the checks.
bytes executable() { return fake_dos::file(exe).value_or(bytes{}); }

::testing::AssertionResult before_or_after(const bytes& file) {
  if (file == test_executable() || file == after()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the executable is neither as before nor as after";
}

// The asserts on the clean run end the campaign early, since faults placed by a wrong trace would
// prove nothing.
void check_campaign(const std::vector<std::string_view>& line) {
  prepare();
  const campaign::rerun clean = run_with(line);
  ASSERT_EQ(0, clean.code);
  ASSERT_EQ(exe + ": 7 settings changed\n", clean.output);
  ASSERT_TRUE(same_bytes(after(), executable()));
  const std::vector<fake_dos::op_record> trace = fake_dos::trace();

  std::size_t crash_states = 0;
  const std::size_t points = campaign::for_every_fault(
      trace,
      [&](std::size_t k) {
        const std::string where = "killed at operation " + std::to_string(k);
        prepare();
        fake_dos::inject(k, fault::kill);
        EXPECT_THROW(cfgtalvo::run_command_line(line), fake_dos::killed) << where;
        crash_states += campaign::for_every_crash_state([&] {
          // Taken before the next run rewrites the file, as it decides which message that run
          // owes.
          const bytes left = executable();
          EXPECT_TRUE(before_or_after(left)) << where;
          const campaign::rerun next = run_with(line);
          EXPECT_EQ(0, next.code) << where;
          EXPECT_EQ(exe + (left == after() ? ": nothing changed\n" : ": 7 settings changed\n"), next.output) << where;
          EXPECT_TRUE(same_bytes(after(), executable())) << where;
        });
        return std::string();
      },
      [&](std::size_t k, fault what, const std::string&) {
        const std::string where = "operation " + std::to_string(k) + " " + campaign::fault_name(what);
        prepare();
        fake_dos::inject(k, what);
        // Counted before the run, so that only a reason added by this run satisfies the check
        // below.
        const std::size_t reasons = fake_dos::errors().size();
        const campaign::rerun r = run_with(line);
        EXPECT_TRUE(before_or_after(executable())) << where;
        // A run may get round a fault and return 0, but then all seven changes must be there.
        // After a failure either whole image is accepted.
        if (r.code == 0) {
          EXPECT_TRUE(same_bytes(after(), executable())) << where;
        } else {
          EXPECT_EQ(1, r.code) << where;
          EXPECT_EQ("", r.output) << where;  // a file not saved is never told as changed
          EXPECT_LT(reasons, fake_dos::errors().size()) << where << ": no reason given";
        }
      });
  if (!::testing::Test::HasFailure())
    std::cout << "cfgtalvo " << line.front() << ": " << points << " injection points exercised, " << crash_states
              << " crash states run again, each found before or after\n";
}

}  // namespace

TEST(cfgtalvo_options_campaign, set_with_every_operation_refused_cut_short_killed_or_cut_by_power) {
  check_campaign(set_line);
}

TEST(cfgtalvo_options_campaign, import_with_every_operation_refused_cut_short_killed_or_cut_by_power) {
  check_campaign(import_line);
}
