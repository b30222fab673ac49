// The option mode against the fake: what only the fake can arrange.
#include "cfgtalvo/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/fake/fake_dos.h"
#include "dos/process.h"
#include "tests/fixtures/test_executable.h"
#include "tests/support/byte_compare.h"

namespace {

using fixtures::executable::test_executable;

const std::string exe = "TALVO.EXE";

int run(std::vector<std::string_view> arguments) { return cfgtalvo::run_command_line(arguments); }

// Gives each test a fresh fake with one executable in it. SetUp can also be called inside a test
// to start over.
class option_run : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_dos::reset();
    dos_start_up("cfgtalvo");
    fake_dos::add_file(exe, test_executable());
  }
};

}  // namespace

TEST_F(option_run, another_run_holding_the_block_is_a_refusal) {
  fake_dos::hold_lock(exe);
  EXPECT_EQ(1, run({"--set", "io_drive=A", exe}));
  EXPECT_EQ("", fake_dos::output());
  // One newline means the refusal is told once, in a single line.
  EXPECT_EQ(1u, std::count(fake_dos::errors().begin(), fake_dos::errors().end(), '\n'));
  EXPECT_TRUE(fake_dos::errors().starts_with("cfgtalvo: TALVO.EXE: ")) << fake_dos::errors();
  EXPECT_TRUE(same_bytes(test_executable(), *fake_dos::file(exe)));
}

TEST_F(option_run, a_save_that_fails_and_cannot_be_put_back_says_so) {
  // The save's write is refused part-way, then so is the write that puts the block back.
  EXPECT_EQ(0, run({"--set", "io_drive=A", exe}));
  // The successful run serves to find the position of its first write among the fake's operations;
  // the second run repeats the same steps, so the position still fits.
  const std::size_t first_write = *fake_dos::nth(fake_dos::op::write, 0);
  // Without a fresh executable the drive would already be A, and the second run would have nothing
  // to write.
  SetUp();
  fake_dos::inject(first_write, fake_dos::fault::short_transfer);
  // The operation between the two faults is left to succeed, so the failure falls on the restoring
  // write.
  fake_dos::inject(first_write + 2, fake_dos::fault::refuse);
  EXPECT_EQ(1, run({"--set", "io_drive=A", exe}));
  EXPECT_EQ("", fake_dos::output());
  EXPECT_NE(std::string::npos,
            fake_dos::errors().find(
                "cfgtalvo: TALVO.EXE: the configuration block as it was read could not be put back either\n"))
      << fake_dos::errors();
}

TEST_F(option_run, nothing_to_change_writes_nothing_and_takes_no_lock_past_the_run) {
  // The test executable already has drive C, so this change is dropped; D below differs, and there
  // the dry run is what prevents the write.
  EXPECT_EQ(0, run({"--set", "io_drive=C", exe}));
  EXPECT_EQ(exe + ": nothing changed\n", fake_dos::output());
  EXPECT_EQ(0u, fake_dos::count_of(fake_dos::op::write));
  EXPECT_EQ(0u, fake_dos::open_handles());
  EXPECT_EQ(0, run({"-n", "--set", "io_drive=D", exe}));
  EXPECT_EQ(0u, fake_dos::count_of(fake_dos::op::write));
  EXPECT_EQ(0u, fake_dos::open_handles());
}
