// The real libinit against real failures beyond those of its own end-to-end
// tests.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures/expected_library.h"
#include "tests/fixtures/libinit_transcript.h"
#include "tests/support/byte_compare.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

}  // namespace

// The limits run from nothing, over a whole block, to one byte short of the library and its exact
// size. At 3071 the run must report a full disk and leave nothing, while at 3072 the library just
// fits.
TEST(libinit_real_faults, a_file_size_limit_at_block_ends_is_a_full_disk) {
  struct row {
    long limit;
    // An empty ending marks the row that succeeds; the exit code and file checks are derived from
    // it.
    std::string ending;
  };
  const row rows[] = {
      {0, fixtures::libinit_transcript::disk_full},
      {1024, fixtures::libinit_transcript::disk_full},
      {3071, fixtures::libinit_transcript::disk_full},
      {3072, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.limit);
    scratch_dir dir;
    run_options options = in(dir);
    options.file_size_limit = r.limit;
    // The empty second line accepts the default path, which is why ROUTINES.DAT is read back
    // below.
    const program_run run = run_program("libinit", "y\n\n", options);
    const bool whole = r.ending.empty();
    EXPECT_EQ(whole ? 0 : 1, run.exit_code);
    EXPECT_EQ(0, run.signal);
    EXPECT_TRUE(same_bytes(fixtures::libinit_transcript::up_to_path("") + fixtures::libinit_transcript::created +
                               r.ending + fixtures::libinit_transcript::closing,
                           run.output));
    // A library appears whole, or not at all.
    const auto written = read_file(dir / "ROUTINES.DAT");
    EXPECT_EQ(whole, written.has_value());
    if (written) {
      EXPECT_TRUE(same_bytes(fixtures::expected_library::library(), *written));
    }
    // After a failure the directory must be empty, which also rules out a partial file under
    // another name.
    EXPECT_TRUE(whole || fs::is_empty(dir.path));
  }
}

TEST(libinit_real_faults, dev_full_is_an_existing_file_and_is_left_alone) {
  scratch_dir dir;
  // The final n declines at the question asked for an existing file, so the run ends with code 1
  // without writing to the device.
  const program_run run = run_program("libinit", "y\n/dev/full\nn\n", in(dir));
  EXPECT_EQ(1, run.exit_code);
  EXPECT_TRUE(same_bytes(fixtures::libinit_transcript::up_to_path("/dev/full") +
                             fixtures::libinit_transcript::file_exists + fixtures::libinit_transcript::yes_no_question +
                             "n\r" + fixtures::libinit_transcript::closing,
                         run.output));
  EXPECT_TRUE(fs::is_empty(dir.path));
}
