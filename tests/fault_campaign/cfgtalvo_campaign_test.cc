// CFGTALVO with every file operation of a dialogue in which every editor
// changes its field failed in turn: refused, cut short, and the process
// killed there and started again.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cfgtalvo/cfgtalvo_run.h"
#include "dos/fake/fake_dos.h"
#include "tests/fault_campaign/campaign.h"
#include "tests/fixtures/cfgtalvo_transcript.h"
#include "tests/fixtures/test_executable.h"
#include "tests/support/byte_compare.h"

using namespace cfgtalvo;

namespace {

using fixtures::executable::block_at;
using fixtures::executable::block_bytes;
using fixtures::executable::test_executable;

using bytes = std::vector<std::uint8_t>;
using campaign::fault;
using campaign::op;
using namespace fixtures::cfgtalvo_transcript;

const std::string exe = "TALVO.EXE";
const std::string input_ended = "\r\n";

// The path, then one answer line after another: every editor changes its
// field, each switch turned over.
const std::vector<std::string> answer_lines = {
    exe,    "4096", "*", "y",  "c:\\new\\rout.dat", "a", "y", "abc.def", "y", "3", "1bh", "27", "0FFH", "y",
    "D ^X", "y",    "y", "14",
};

std::string dialogue_input() {
  std::string input;
  for (const std::string& line : answer_lines) input += line + "\n";
  return input;
}

// `file` as that dialogue leaves it.
bytes edited(bytes file) {
  const auto put = [&file](std::size_t offset, const std::string& stored) {
    for (std::size_t i = 0; i < stored.size(); ++i) file[block_at + offset + i] = static_cast<std::uint8_t>(stored[i]);
  };
  file[block_at + 364 + file[block_at + 363]] = 0;  // the old pathname's end, written as it is shown
  put(28, std::string("\x00\x10", 2));              // partition 4096
  put(5, "\xFE");                                   // I/O drive '*'
  put(363, std::string("\x0F"
                       "C:\\NEW\\ROUT.DAT") +
               '\0');
  put(30, std::string(1, '\0'));  // error message drive A
  put(32, "ABC     DEF");
  put(6, "\x03\x1B\x1B\xFF");  // 3 codes: 1bh, 27, 0FFH
  put(103,
      "\x01\x04"
      "D ^X\r");
  for (const std::size_t field : {std::size_t{361}, std::size_t{25}})  // both switches turned over
    file[block_at + field] = file[block_at + field] != 0 ? 0 : 1;
  put(13, "\x0E");  // 14 digits
  return file;
}

// The transcript when the path's file cannot be used: the banner again for
// each answer after it, taken as a path, and once more as the input ends.
std::string banners_for_later_answers() {
  std::string out;
  for (std::size_t i = 1; i < answer_lines.size(); ++i) {
    out += banner + answer_lines[i] + "\r";
    if (answer_lines[i].empty()) return out;
  }
  return out + banner + input_ended;
}

struct run_result : campaign::rerun {
  bytes file;
};

run_result run_again() {
  campaign::rerun ran = campaign::run_again(dialogue_input(), run_cfgtalvo);
  return run_result{std::move(ran), fake_dos::file(exe).value_or(bytes{})};
}

void prepare() {
  fake_dos::reset();
  fake_dos::add_file(exe, test_executable());
  fake_dos::set_input(dialogue_input());
}

// Holds after every run, a kill included: the length is the same and no
// byte outside the block has changed.
::testing::AssertionResult only_the_block(const bytes& before, const bytes& after) {
  if (after.size() != before.size()) return ::testing::AssertionFailure() << "length " << after.size();
  for (std::size_t i = 0; i < before.size(); ++i)
    if ((i < block_at || i >= block_at + block_bytes) && after[i] != before[i])
      return ::testing::AssertionFailure() << "byte " << i << " outside the block changed";
  return ::testing::AssertionSuccess();
}

enum class ending : std::uint8_t { saved, banner_again, incompatible, not_saved };

struct expectation {
  ending how = ending::saved;
  std::string rest;  // printed after what the run had printed before the operation
  bytes file;
};

expectation expected_outcome(const std::vector<fake_dos::op_record>& trace, std::size_t k, fault what) {
  const bytes before = test_executable();
  // Opening, locking and the first read: the banner again. From the save's
  // second read on: nothing saved, the executable as it was.
  std::size_t first_read = 0;
  while (trace[first_read].kind != op::read) ++first_read;
  const bool at_the_save = k > first_read;
  switch (trace[k].kind) {
    case op::open:
    case op::lock:
      return {ending::banner_again, banners_for_later_answers(), before};
    case op::seek:
      if (!at_the_save) return {ending::banner_again, banners_for_later_answers(), before};
      return {ending::not_saved, not_saved, before};
    case op::read:
      if (at_the_save) return {ending::not_saved, not_saved, before};
      // A block delivered in part is no block.
      if (what == fault::short_transfer) return {ending::incompatible, incompatible_box, before};
      return {ending::banner_again, banners_for_later_answers(), before};
    case op::write:
    case op::flush:
      // The block as read is written back.
      return {ending::not_saved, not_saved, before};
    case op::close:
      // The block is on disk, but a failed close is never told as saved.
      return {ending::not_saved, not_saved, edited(before)};
    default:
      ADD_FAILURE() << "a clean run made no such operation at " << k;
      return {};
  }
}

void check_fault(const std::vector<fake_dos::op_record>& trace, std::size_t k, fault what, const std::string& printed) {
  const std::string where = "operation " + std::to_string(k) + " " + campaign::fault_name(what);
  prepare();
  fake_dos::inject(k, what);
  const run_result r = run_again();
  const expectation want = expected_outcome(trace, k, what);
  EXPECT_EQ(exit_not_saved, r.code) << where;
  EXPECT_TRUE(same_bytes(printed + want.rest, r.output)) << where;
  EXPECT_TRUE(same_bytes(want.file, r.file)) << where;
  EXPECT_TRUE(only_the_block(test_executable(), r.file)) << where;
  if (want.how == ending::banner_again || want.how == ending::incompatible) {
    EXPECT_TRUE(campaign::wrote_nothing_since(0)) << where;
  }
}

// The next run, from the executable as a cut run left it: the block is as
// it was or as the run saved it, and the dialogue edits it as it stands.
void check_next_run(const std::string& clean_output, const std::string& where) {
  const bytes left = fake_dos::file(exe).value_or(bytes{});
  EXPECT_TRUE(left == test_executable() || left == edited(test_executable())) << where << ": neither before nor after";
  const run_result r = run_again();
  EXPECT_EQ(exit_saved, r.code) << where;
  if (left == test_executable()) {
    EXPECT_TRUE(same_bytes(clean_output, r.output)) << where;
  } else {
    EXPECT_TRUE(r.output.ends_with(saved)) << where;
  }
  EXPECT_TRUE(same_bytes(edited(left), r.file)) << where;
  EXPECT_TRUE(only_the_block(test_executable(), r.file)) << where;
}

}  // namespace

TEST(cfgtalvo_campaign, every_operation_refused_cut_short_killed_or_cut_by_power_in_turn) {
  prepare();
  const run_result clean = run_again();
  ASSERT_EQ(exit_saved, clean.code);
  EXPECT_TRUE(clean.output.starts_with(banner + exe + "\r"));
  EXPECT_TRUE(clean.output.ends_with(saved));
  EXPECT_TRUE(same_bytes(edited(test_executable()), clean.file));
  const std::vector<fake_dos::op_record> trace = fake_dos::trace();

  std::size_t crash_states = 0;
  const std::size_t points = campaign::for_every_fault(
      trace,
      [&](std::size_t k) {
        const std::string where = "cut at operation " + std::to_string(k);
        prepare();
        fake_dos::inject(k, fault::kill);
        EXPECT_THROW(run_cfgtalvo(), fake_dos::killed) << where;
        const std::string printed = fake_dos::output();
        EXPECT_TRUE(clean.output.starts_with(printed)) << where;
        crash_states += campaign::for_every_crash_state([&] { check_next_run(clean.output, where); });
        return printed;
      },
      [&](std::size_t k, fault what, const std::string& printed) { check_fault(trace, k, what, printed); });
  if (!::testing::Test::HasFailure())
    std::cout << "cfgtalvo: " << points << " injection points exercised, " << crash_states
              << " crash states run again, each found before or after\n";
}
