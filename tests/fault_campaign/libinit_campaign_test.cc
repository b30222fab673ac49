// LIBINIT with every file operation of a whole dialogue failed in turn:
// refused, cut short, and the process killed there and started again.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "dos/fake/fake_dos.h"
#include "libinit/libinit_run.h"
#include "tests/fault_campaign/campaign.h"
#include "tests/fixtures/expected_library.h"
#include "tests/fixtures/libinit_transcript.h"
#include "tests/support/byte_compare.h"

using namespace libinit;

namespace {

using bytes = std::vector<std::uint8_t>;
using campaign::fault;
using campaign::op;

const std::string library = "ROUTINES.DAT";
const std::string record = ".ROUTINES.DAT.unfinished";
const std::string existing = "OLD.DAT";
const bytes existing_bytes{7, 0, 7, 13, 10};

struct scenario {
  const char* name;
  bool with_existing;  // the first path names OLD.DAT, which exists
  std::string input;
  std::string transcript;        // as it creates the library
  std::string when_it_is_there;  // as it finds the library already made
  bool unnamed = true;           // files can be made without a name; otherwise (FAT) in place
};

using run_result = campaign::rerun;

run_result run_again(const std::string& input) {
  run_result ran = campaign::run_again(input, run_libinit);
  EXPECT_FALSE(ran.exited) << "libinit hands its exit status back";
  return ran;
}

void prepare(const scenario& s) {
  fake_dos::reset();
  if (s.with_existing) fake_dos::add_file(existing, existing_bytes);
  fake_dos::set_unnamed_files_supported(s.unnamed);
  fake_dos::set_input(s.input);
}

// Holds whatever happened, a kill included: an existing file is never changed.
::testing::AssertionResult existing_untouched(const scenario& s) {
  if (s.with_existing && fake_dos::file(existing) != existing_bytes)
    return ::testing::AssertionFailure() << "the existing file changed";
  return ::testing::AssertionSuccess();
}

// What follows what the run printed before operation k when that operation
// fails. A library is never left behind by a failed run.
std::string expected_failure(const scenario& s, const std::vector<fake_dos::op_record>& trace, std::size_t k,
                             fault what) {
  // In place, the record is made and the library created before any block.
  std::size_t creation_ends = 0;
  for (std::size_t j = 0; j < trace.size(); ++j)
    if (trace[j].kind == op::create_new) creation_ends = j;
  if (k <= creation_ends && trace[k].kind != op::open && trace[k].kind != op::close)
    return fixtures::libinit_transcript::invalid_path + fixtures::libinit_transcript::yes_no_question +
           fixtures::libinit_transcript::closing;
  switch (trace[k].kind) {
    // A refused existence test or its close changes nothing: the creation
    // decides, and never replaces a file.
    case op::open:
    case op::close:
      return s.transcript;
    case op::create_unnamed:
      return fixtures::libinit_transcript::invalid_path + fixtures::libinit_transcript::yes_no_question +
             fixtures::libinit_transcript::closing;
    case op::seek:
      return fixtures::libinit_transcript::seek_error + fixtures::libinit_transcript::closing;
    case op::write:
      return (what == fault::short_transfer ? fixtures::libinit_transcript::disk_full
                                            : fixtures::libinit_transcript::write_refused) +
             fixtures::libinit_transcript::closing;
    case op::flush:
    case op::name_file:
    case op::flush_directory:
    case op::remove:
      return fixtures::libinit_transcript::write_refused + fixtures::libinit_transcript::closing;
    default:
      ADD_FAILURE() << "a clean run made no such operation at " << k;
      return {};
  }
}

void check_fault(const scenario& s, const std::vector<fake_dos::op_record>& trace, std::size_t k, fault what,
                 const std::string& printed) {
  const std::string where = std::string(s.name) + ": operation " + std::to_string(k) + " " + campaign::fault_name(what);
  prepare(s);
  fake_dos::inject(k, what);
  const run_result r = run_again(s.input);
  const bool gets_round = trace[k].kind == op::open || trace[k].kind == op::close;
  EXPECT_EQ(gets_round ? 0 : 1, r.code) << where;
  EXPECT_TRUE(same_bytes(gets_round ? s.transcript : printed + expected_failure(s, trace, k, what), r.output)) << where;
  EXPECT_EQ(gets_round ? std::optional<bytes>(fixtures::expected_library::library()) : std::nullopt,
            fake_dos::file(library))
      << where;
  EXPECT_TRUE(existing_untouched(s)) << where;
  EXPECT_FALSE(fake_dos::file(record)) << where;
}

// The next run from what a cut run left: a library there is whole and never
// touched, unless its record marks it unfinished (and it is then removed
// and made anew); otherwise it is made.
void check_next_run(const scenario& s, const std::string& where) {
  const bool unfinished = fake_dos::file(record).has_value();
  const std::optional<bytes> left = unfinished ? std::nullopt : fake_dos::file(library);
  EXPECT_TRUE(!left || *left == fixtures::expected_library::library())
      << where << ": a library of " << left->size() << " bytes";
  const run_result r = run_again(s.input);
  EXPECT_FALSE(fake_dos::file(record)) << where;
  if (left) {
    EXPECT_EQ(1, r.code) << where;
    EXPECT_TRUE(same_bytes(s.when_it_is_there, r.output)) << where;
    EXPECT_TRUE(campaign::wrote_nothing_since(r.first_operation)) << where;
  } else {
    EXPECT_EQ(0, r.code) << where;
    EXPECT_TRUE(same_bytes(s.transcript, r.output)) << where;
  }
  EXPECT_EQ(fixtures::expected_library::library(), fake_dos::file(library)) << where;
  EXPECT_TRUE(existing_untouched(s)) << where;
}

void run_campaign(const scenario& s, campaign::tally& counted) {
  prepare(s);
  const run_result clean = run_again(s.input);
  EXPECT_EQ(0, clean.code) << s.name;
  EXPECT_TRUE(same_bytes(s.transcript, clean.output)) << s.name;
  EXPECT_EQ(fixtures::expected_library::library(), fake_dos::file(library)) << s.name;
  EXPECT_TRUE(existing_untouched(s)) << s.name;
  const std::vector<fake_dos::op_record> trace = fake_dos::trace();

  counted.points += campaign::for_every_fault(
      trace,
      [&](std::size_t k) {
        const std::string where = std::string(s.name) + ": cut at operation " + std::to_string(k);
        prepare(s);
        fake_dos::inject(k, fault::kill);
        EXPECT_THROW(run_libinit(), fake_dos::killed) << where;
        const std::string printed = fake_dos::output();
        EXPECT_TRUE(clean.output.starts_with(printed)) << where;
        counted.crash_states += campaign::for_every_crash_state([&] { check_next_run(s, where); });
        return printed;
      },
      [&](std::size_t k, fault what, const std::string& printed) { check_fault(s, trace, k, what, printed); });
}

}  // namespace

TEST(libinit_campaign, every_operation_refused_cut_short_killed_or_cut_by_power_in_turn) {
  using fixtures::libinit_transcript::up_to_path;
  const std::string second_pass = fixtures::libinit_transcript::file_exists +
                                  fixtures::libinit_transcript::yes_no_question + "y\r" +
                                  fixtures::libinit_transcript::path_question + "\r";
  const std::string found_made = fixtures::libinit_transcript::file_exists +
                                 fixtures::libinit_transcript::yes_no_question + fixtures::libinit_transcript::closing;
  const scenario scenarios[] = {
      {"the default name", false, "y\n\n",
       up_to_path("") + fixtures::libinit_transcript::created + fixtures::libinit_transcript::closing,
       up_to_path("") + found_made},
      {"an existing file first, then the default name", true, "y\nold.dat\ny\n\n",
       up_to_path("old.dat") + second_pass + fixtures::libinit_transcript::created +
           fixtures::libinit_transcript::closing,
       up_to_path("old.dat") + second_pass + found_made},
      {"the default name, in place", false, "y\n\n",
       up_to_path("") + fixtures::libinit_transcript::created + fixtures::libinit_transcript::closing,
       up_to_path("") + found_made, false},
  };
  campaign::tally counted;
  for (const scenario& s : scenarios) run_campaign(s, counted);
  if (!::testing::Test::HasFailure())
    std::cout << "libinit: " << counted.points << " injection points exercised, " << counted.crash_states
              << " crash states run again, each found with no library or a whole one\n";
}
