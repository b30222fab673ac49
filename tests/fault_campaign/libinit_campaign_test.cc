// LIBINIT with every file operation of a whole dialogue failed in turn:
// refused, cut short, and the process killed there and started again.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "dos/fake/fake_dos.h"
#include "libinit/dialogue_golden.h"
#include "libinit/libinit_run.h"
#include "libinit/library_golden.h"
#include "tests/fault_campaign/campaign.h"
#include "tests/support/byte_compare.h"

namespace {

using bytes = std::vector<std::uint8_t>;
using campaign::fault;
using campaign::op;

const std::string library = "ROUTINES.DAT";
const std::string existing = "OLD.DAT";
const bytes existing_bytes{7, 0, 7, 13, 10};

struct scenario {
  const char* name;
  bool with_existing;  // the first path names OLD.DAT, which exists
  std::string input;
  std::string transcript;        // as it creates the library
  std::string when_it_is_there;  // as it finds the library already made
};

using run_result = campaign::rerun;

run_result run_again(const std::string& input) { return campaign::run_again(input, run_libinit); }

void prepare(const scenario& s) {
  fake_dos::reset();
  if (s.with_existing) fake_dos::add_file(existing, existing_bytes);
  fake_dos::set_input(s.input);
}

bytes library_prefix(std::size_t length) {
  bytes file = golden::library();
  file.resize(length);
  return file;
}

// Holds whatever happened, a kill included: an existing file is never changed.
::testing::AssertionResult existing_untouched(const scenario& s) {
  if (s.with_existing && fake_dos::file(existing) != existing_bytes)
    return ::testing::AssertionFailure() << "the existing file changed";
  return ::testing::AssertionSuccess();
}

// Holds after every run that was not killed: a library is either whole or
// the run said a write of it failed.
::testing::AssertionResult whole_or_told(const std::string& output) {
  const auto made = fake_dos::file(library);
  if (!made || *made == golden::library()) return ::testing::AssertionSuccess();
  for (const std::string& told : {golden::seek_error, golden::write_refused, golden::disk_full})
    if (output.find(told) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "a library of " << made->size() << " bytes, and no write error told";
}

// What follows what the run printed before operation k when that operation
// fails, and how long the library is then (none: not made).
struct failure_outcome {
  std::string rest;
  std::optional<std::size_t> length;
};

failure_outcome expected_failure(const scenario& s, const std::vector<fake_dos::op_record>& trace, std::size_t k,
                                 fault what) {
  std::size_t written = 0;  // bytes of the library written before operation k
  for (std::size_t j = 0; j < k; ++j)
    if (trace[j].kind == op::write) written += static_cast<std::size_t>(trace[j].count);
  switch (trace[k].kind) {
    // A refused existence test or its close changes nothing: the creation
    // decides, and never replaces a file.
    case op::open:
    case op::close:
      return {s.transcript, golden::library().size()};
    case op::create_new:
      return {golden::invalid_path + golden::yes_no_question + golden::closing, std::nullopt};
    case op::seek:
      return {golden::seek_error + golden::closing, written};
    case op::write:
      if (what == fault::short_transfer) return {golden::disk_full + golden::closing, written + trace[k].count / 2};
      return {golden::write_refused + golden::closing, written};
    case op::flush:
    case op::flush_directory:
      return {golden::write_refused + golden::closing, written};
    default:
      ADD_FAILURE() << "a clean run made no such operation at " << k;
      return {};
  }
}

void check_fault(const scenario& s, const std::vector<fake_dos::op_record>& trace, std::size_t k, fault what,
                 const std::string& printed) {
  const std::string where = std::string(s.name) + ": operation " + std::to_string(k) + " " +
                            campaign::fault_name(what);
  prepare(s);
  fake_dos::inject(k, what);
  const run_result r = run_again(s.input);
  const failure_outcome want = expected_failure(s, trace, k, what);
  const bool gets_round = trace[k].kind == op::open || trace[k].kind == op::close;
  EXPECT_EQ(0, r.code) << where;
  EXPECT_TRUE(same_bytes(gets_round ? want.rest : printed + want.rest, r.output)) << where;
  const auto made = fake_dos::file(library);
  EXPECT_EQ(want.length.has_value(), made.has_value()) << where;
  if (want.length && made) {
    EXPECT_TRUE(same_bytes(library_prefix(*want.length), *made)) << where;
  }
  EXPECT_TRUE(existing_untouched(s)) << where;
  EXPECT_TRUE(whole_or_told(r.output)) << where;
  if (!made) {
    EXPECT_TRUE(campaign::wrote_nothing_since(0)) << where;
  }
}

// The next run from what a killed run left: a library already there, whole
// or not, is never touched; otherwise it is made. (A killed run cannot tell
// of the blocks it did not write; the file stays as far as it got.)
void check_next_run(const scenario& s, const std::string& where) {
  const std::optional<bytes> left = fake_dos::file(library);
  const run_result r = run_again(s.input);
  EXPECT_EQ(0, r.code) << where;
  if (left) {
    EXPECT_TRUE(same_bytes(s.when_it_is_there, r.output)) << where;
    EXPECT_TRUE(campaign::wrote_nothing_since(r.first_operation)) << where;
    EXPECT_EQ(left, fake_dos::file(library)) << where;
  } else {
    EXPECT_TRUE(same_bytes(s.transcript, r.output)) << where;
    EXPECT_EQ(golden::library(), fake_dos::file(library)) << where;
  }
  EXPECT_TRUE(existing_untouched(s)) << where;
}

std::size_t run_campaign(const scenario& s) {
  prepare(s);
  const run_result clean = run_again(s.input);
  EXPECT_EQ(0, clean.code) << s.name;
  EXPECT_TRUE(same_bytes(s.transcript, clean.output)) << s.name;
  EXPECT_EQ(golden::library(), fake_dos::file(library)) << s.name;
  EXPECT_TRUE(existing_untouched(s)) << s.name;
  const std::vector<fake_dos::op_record> trace = fake_dos::trace();

  std::size_t points = 0;
  for (std::size_t k = 0; k < trace.size(); ++k) {
    std::string printed;
    for (const fault what : campaign::faults_for(trace[k].kind)) {
      ++points;
      if (what != fault::kill) {
        check_fault(s, trace, k, what, printed);
        continue;
      }
      const std::string where = std::string(s.name) + ": killed at operation " + std::to_string(k);
      prepare(s);
      fake_dos::inject(k, fault::kill);
      EXPECT_THROW(run_libinit(), fake_dos::killed) << where;
      printed = fake_dos::output();
      EXPECT_TRUE(clean.output.starts_with(printed)) << where;
      EXPECT_TRUE(existing_untouched(s)) << where;
      check_next_run(s, where);
    }
  }
  return points;
}

}  // namespace

TEST(libinit_campaign, every_operation_refused_cut_short_or_killed_in_turn) {
  using golden::up_to_path;
  const std::string second_pass = golden::file_exists + golden::yes_no_question + "y\r" + golden::path_question + "\r";
  const std::string found_made = golden::file_exists + golden::yes_no_question + golden::closing;
  const scenario scenarios[] = {
      {"the default name", false, "y\n\n", up_to_path("") + golden::created + golden::closing,
       up_to_path("") + found_made},
      {"an existing file first, then the default name", true, "y\nold.dat\ny\n\n",
       up_to_path("old.dat") + second_pass + golden::created + golden::closing,
       up_to_path("old.dat") + second_pass + found_made},
  };
  std::size_t points = 0;
  for (const scenario& s : scenarios) points += run_campaign(s);
  if (!::testing::Test::HasFailure())
    std::cout << "libinit: " << points << " injection points exercised, all invariants held\n";
}
