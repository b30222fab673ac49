// libinit driven by options, with every file operation of a run refused or
// cut in turn: a refusal leaves no library and says why, and after a kill
// or a power cut `libinit --if-missing` finds no library or a whole one,
// and leaves a whole one.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "dos/fake/fake_dos.h"
#include "dos/process.h"
#include "libinit/libinit_run.h"
#include "libinit/options.h"
#include "tests/fault_campaign/campaign.h"
#include "tests/fixtures/expected_library.h"
#include "tests/support/byte_compare.h"

using namespace libinit;

namespace {

using bytes = std::vector<std::uint8_t>;
using campaign::fault;
using campaign::op;

// The run upper-cases the file name before it reports or creates it, so a request for lib.dat is
// answered, and looked up on the fake disk, as LIB.DAT.
const std::string created = "LIB.DAT: created a new routine library\n";
const std::string already = "LIB.DAT: already a routine library; nothing changed\n";

// Operation k means the same operation in two runs only if both start from the same state, so this
// comes before the clean run and again before each fault.
void prepare() {
  fake_dos::reset();
  dos_start_up("libinit");
}

// The input is empty because the request already carries the path and the choices: a run by
// options has no question to ask.
campaign::rerun run_job(const run_request& request) {
  campaign::rerun ran = campaign::run_again("", [&] { return run_libinit_with(request); });
  EXPECT_FALSE(ran.exited) << "libinit hands its exit status back";
  return ran;
}

}  // namespace

TEST(libinit_options_campaign, every_operation_refused_or_cut_leaves_no_library_or_a_whole_one) {
  const bytes library = fixtures::expected_library::library();
  campaign::tally counted;
  for (const bool if_missing : {false, true}) {
    const run_request request{"lib.dat", if_missing, false};
    const std::string name = if_missing ? "--if-missing lib.dat" : "lib.dat";
    prepare();
    // The clean run supplies the trace that bounds k. The checks on it are ASSERTs, since the
    // trace of a failed run would give the wrong operations to fail.
    const campaign::rerun clean = run_job(request);
    ASSERT_EQ(0, clean.code) << name;
    ASSERT_EQ(created, clean.output) << name;
    const std::vector<fake_dos::op_record> trace = fake_dos::trace();
    for (std::size_t k = 0; k < trace.size(); ++k) {
      const std::string where = name + ": operation " + std::to_string(k);
      ++counted.points;
      prepare();
      fake_dos::inject(k, fault::refuse);
      const campaign::rerun refused = run_job(request);
      // A refused look or close that changes nothing lets the run go on.
      if (refused.code == 0) {
        EXPECT_EQ(created, refused.output) << where;
        EXPECT_EQ(library, fake_dos::file("LIB.DAT")) << where;
      } else {
        EXPECT_EQ(1, refused.code) << where;
        EXPECT_EQ("", refused.output) << where;
        EXPECT_FALSE(fake_dos::errors().empty()) << where;
        EXPECT_FALSE(fake_dos::file("LIB.DAT")) << where;
      }

      ++counted.points;
      // The refused run has changed the disk and used up its fault, so the kill starts afresh;
      // each k thus counts two points.
      prepare();
      fake_dos::inject(k, fault::kill);
      EXPECT_THROW(run_libinit_with(request), fake_dos::killed) << where;
      // What is on the disk must be read before the next run changes it, because it also decides
      // which message that run should print.
      counted.crash_states += campaign::for_every_crash_state([&] {
        const auto found = fake_dos::file("LIB.DAT");
        EXPECT_TRUE(!found || *found == library) << where << ": part of a library";
        // This run asks for if_missing even when the cut run did not, so that a whole library left
        // behind is a success with status 0.
        const campaign::rerun next = run_job({"lib.dat", true, false});
        EXPECT_EQ(0, next.code) << where;
        EXPECT_EQ(found ? already : created, next.output) << where;
        EXPECT_EQ(library, fake_dos::file("LIB.DAT")) << where;
      });
    }
  }
  std::cout << "libinit by options: " << counted.points << " injection points exercised, " << counted.crash_states
            << " crash states repeated, each found with no library or a whole one\n";
}

TEST(libinit_options_campaign, a_dry_run_creates_nothing) {
  for (const bool if_missing : {false, true}) {
    prepare();
    fake_dos::add_directory("LIB");
    const fake_dos::disk_image before = fake_dos::current_disk();
    const campaign::rerun r = run_job({"lib/new.dat", if_missing, true});
    EXPECT_EQ(0, r.code);
    // Just the last component is upper-cased; the directory stays as it was typed.
    EXPECT_EQ("lib/NEW.DAT: would create a new routine library\n", r.output);
    EXPECT_TRUE(before == fake_dos::current_disk());
    // Equal disk images would not reveal a file made and removed again, so the operations
    // themselves are checked from the first one on.
    EXPECT_TRUE(campaign::wrote_nothing_since(0));
    EXPECT_EQ(0u, fake_dos::count_of(op::create_unnamed) + fake_dos::count_of(op::create_new));
    EXPECT_EQ(0u, fake_dos::open_handles());
  }
}

TEST(libinit_options_campaign, the_command_line_reaches_the_run) {
  prepare();
  // The -- ends the options, which lets a name that begins with a dash be taken as the path.
  const std::vector<std::string_view> line{"--", "-new.dat"};
  // These answers would make ROUTINES.DAT if the dialogue were started, so its absence below shows
  // that the command line alone drove the run.
  const campaign::rerun r = campaign::run_again("y\n\n", [&] { return run_command_line(line); });
  EXPECT_EQ(0, r.code);
  EXPECT_EQ("-NEW.DAT: created a new routine library\n", r.output);
  EXPECT_EQ(fixtures::expected_library::library(), fake_dos::file("-NEW.DAT"));
  EXPECT_FALSE(fake_dos::file("ROUTINES.DAT"));
}
