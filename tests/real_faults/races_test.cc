// Runs of the real programs that meet each other on the same file, and runs
// started with a standard stream closed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "tests/fixtures/cfgtalvo_transcript.h"
#include "tests/fixtures/dbmake_transcript.h"
#include "tests/fixtures/expected_database.h"
#include "tests/fixtures/expected_library.h"
#include "tests/fixtures/test_executable.h"
#include "tests/support/byte_compare.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

using fixtures::executable::block_at;
using fixtures::executable::test_executable;

namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;

// Reads the child's output until it holds `text`; false after 10 seconds.
bool read_until(started_program& child, const std::string& text, std::string& so_far) {
  // One deadline covers the whole wait, so output that trickles in without the text cannot prolong
  // it.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The search comes before each read, so text that is already in so_far returns at once. A chunk
  // may carry output past the text, and that stays in so_far.
  while (so_far.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    pollfd p{child.output, POLLIN, 0};
    // Waiting at most 100 ms at a time brings the loop back to the deadline check even when the
    // child is silent. A timeout and an interrupted poll are both simply retried.
    if (poll(&p, 1, 100) <= 0) continue;
    char chunk[4096];
    const ssize_t n = read(child.output, chunk, sizeof chunk);
    // End of file or a read error means that the text can no longer arrive.
    if (n <= 0) return false;
    so_far.append(chunk, static_cast<std::size_t>(n));
  }
  return true;
}

const std::string in_use_reason = "dbmake: database.dat: in use by another run\n";

// Two dbmake runs in `dir`, both started before either is answered.
std::array<program_run, 2> two_dbmakes_at_once(const scratch_dir& dir) {
  // Starting both before answering lets their lifetimes overlap, but does not fix which one gets
  // the file first. The callers must accept each order.
  started_program a = start_program("dbmake", in(dir));
  started_program b = start_program("dbmake", in(dir));
  answer(a, "1\n");
  answer(b, "1\n");
  return {finish(a), finish(b)};
}

}  // namespace

TEST(races, two_expansions_at_once_grow_the_file_once_each_that_says_so) {
  using namespace fixtures::dbmake_transcript;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    scratch_dir dir;
    const bytes before = fixtures::expected_database::new_database(1);
    write_file(dir / "database.dat", before);
    const std::array<program_run, 2> runs = two_dbmakes_at_once(dir);
    // Counts the runs that claim success, and the final size is checked against it. If one run is
    // refused, the file goes from 1 map to 2; if the second opens it only after the first has
    // ended, both succeed and it has 3.
    std::size_t grown = 0;
    for (const program_run& run : runs) {
      if (run.exit_code == 0) {
        ++grown;
        EXPECT_TRUE(run.output.ends_with(expanded));
      } else {
        // The other run held the file from before its length was read.
        EXPECT_EQ(1, run.exit_code);
        EXPECT_TRUE(same_bytes(title + in_use, run.output));
        EXPECT_EQ(in_use_reason, run.errors);
      }
    }
    // Without this check two refused runs would pass, since an unchanged file matches a count of
    // zero.
    EXPECT_GE(grown, 1u);
    EXPECT_TRUE(same_bytes(fixtures::expected_database::expanded(before, grown), *read_file(dir / "database.dat")));
  }
}

TEST(races, two_creations_at_once_leave_one_whole_database) {
  using namespace fixtures::dbmake_transcript;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    scratch_dir dir;
    const std::array<program_run, 2> runs = two_dbmakes_at_once(dir);
    std::size_t created_runs = 0;
    std::size_t expanded_runs = 0;
    for (const program_run& run : runs) {
      if (run.output.ends_with(created)) ++created_runs;
      if (run.output.ends_with(expanded)) ++expanded_runs;
      if (run.exit_code != 0) {
        // The loser either found no file at first and then saw one appear, or found the file held
        // by the other run.
        EXPECT_TRUE(run.output.ends_with(appeared) || run.output.ends_with(in_use)) << escaped(run.output);
        EXPECT_FALSE(run.errors.empty());
      }
    }
    // One made it; the other found it made, and either left it or grew it.
    EXPECT_EQ(1u, created_runs);
    bytes made = fixtures::expected_database::new_database(1);
    // If the second run came late enough to find a finished database, its answer of 1 adds a map,
    // so 2 maps are expected instead of 1.
    if (expanded_runs == 1) made = fixtures::expected_database::expanded(made, 1);
    EXPECT_TRUE(same_bytes(made, *read_file(dir / "database.dat")));
    // Only database.dat may remain, with no temporary file from the run that lost.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{}));
  }
}

TEST(races, a_run_waiting_at_its_question_keeps_the_file_from_another_run) {
  using namespace fixtures::dbmake_transcript;
  scratch_dir dir;
  const bytes before = fixtures::expected_database::new_database(2);
  write_file(dir / "database.dat", before);
  started_program waiting = start_program("dbmake", in(dir));
  std::string shown;
  // Once the prompt is visible, the first run has the file open and held. Starting the other run
  // earlier would make the result depend on timing.
  ASSERT_TRUE(read_until(waiting, expand_prompt, shown));
  const program_run other = run_program("dbmake", "1\n", in(dir));
  EXPECT_EQ(1, other.exit_code);
  EXPECT_EQ(in_use_reason, other.errors);
  EXPECT_TRUE(same_bytes(before, *read_file(dir / "database.dat")));
  // The refused run must not have disturbed the waiting one, which now grows the file from 2 maps
  // to 3.
  answer(waiting, "1\n");
  const program_run late = finish(waiting);
  EXPECT_EQ(0, late.exit_code);
  EXPECT_TRUE(same_bytes(fixtures::expected_database::expanded(before, 1), *read_file(dir / "database.dat")));
}

TEST(races, a_second_cfgtalvo_is_kept_from_the_block_and_a_changed_block_is_not_saved_over) {
  using namespace fixtures::cfgtalvo_transcript;
  scratch_dir dir;
  write_file(dir / "TALVO.EXE", test_executable());
  started_program first = start_program("cfgtalvo", in(dir));
  std::string shown;
  // Only the path is sent for now, so the run stops at the partition size question with its input
  // still open. The remaining answers follow after the block has been changed.
  ASSERT_EQ(ssize_t{10}, write(first.input, "TALVO.EXE\n", 10));
  ASSERT_TRUE(read_until(first, "Enter partition size in bytes", shown));

  // The second is refused at the path question, as for a file it cannot open.
  const program_run second = run_program("cfgtalvo", "TALVO.EXE\n\n", in(dir));
  EXPECT_EQ(1, second.exit_code);
  EXPECT_TRUE(same_bytes(banner + "TALVO.EXE\r" + banner + "\r", second.output));
  EXPECT_EQ("cfgtalvo: TALVO.EXE: in use by another run\n", second.errors);

  // A program that takes no lock changes the block meanwhile.
  bytes changed = test_executable();
  // One byte inside the configuration block is enough of a difference for the first run to notice
  // when it saves.
  changed[block_at + 5] = 7;
  write_file(dir / "TALVO.EXE", changed);
  answer(first, std::string(10, '\n'));
  const program_run late = finish(first);
  EXPECT_EQ(1, late.exit_code);
  EXPECT_TRUE(late.output.ends_with(
      "\r\n\nThe configuration block was changed by another program meanwhile; nothing was saved\r\n"));
  // The other program's byte must survive, so the answers given to the first run are not in the
  // file.
  EXPECT_TRUE(same_bytes(changed, *read_file(dir / "TALVO.EXE")));
}

// A backup script run under flock(1) (`flock database.dat backup.sh`) and
// the programs keep off each other.
TEST(races, an_exclusive_flock_keeps_the_programs_off_and_a_run_keeps_it_off) {
  scratch_dir dir;
  const bytes database = fixtures::expected_database::new_database(1);
  write_file(dir / "database.dat", database);
  write_file(dir / "TALVO.EXE", test_executable());
  // flock accepts an exclusive lock on a read-only descriptor. The lock belongs to this open file
  // description, so it conflicts with a flock taken through the programs' own opens.
  const int backup_db = open((dir / "database.dat").c_str(), O_RDONLY);
  const int backup_exe = open((dir / "TALVO.EXE").c_str(), O_RDONLY);
  ASSERT_EQ(0, flock(backup_db, LOCK_EX | LOCK_NB));
  ASSERT_EQ(0, flock(backup_exe, LOCK_EX | LOCK_NB));

  const program_run db = run_program("dbmake", "1\n", in(dir));
  EXPECT_EQ(1, db.exit_code);
  EXPECT_TRUE(same_bytes(fixtures::dbmake_transcript::title + fixtures::dbmake_transcript::in_use, db.output));
  // Standard output is the same as for a competing run, and only this reason tells the two kinds
  // of holder apart.
  EXPECT_EQ("dbmake: database.dat: held by another program's flock lock\n", db.errors);
  EXPECT_TRUE(same_bytes(database, *read_file(dir / "database.dat")));
  const program_run cfg = run_program("cfgtalvo", "TALVO.EXE\n" + std::string(11, '\n'), in(dir));
  EXPECT_EQ(1, cfg.exit_code);
  EXPECT_TRUE(
      same_bytes(fixtures::cfgtalvo_transcript::banner + "TALVO.EXE\r" + fixtures::cfgtalvo_transcript::banner + "\r",
                 cfg.output));
  EXPECT_EQ("cfgtalvo: TALVO.EXE: held by another program's flock lock\n", cfg.errors);
  EXPECT_TRUE(same_bytes(test_executable(), *read_file(dir / "TALVO.EXE")));

  // Only the database is released; the lock on TALVO.EXE lasts until its descriptor is closed at
  // the end.
  ASSERT_EQ(0, flock(backup_db, LOCK_UN));
  started_program waiting = start_program("dbmake", in(dir));
  std::string shown;
  ASSERT_TRUE(read_until(waiting, fixtures::dbmake_transcript::expand_prompt, shown));
  // LOCK_NB makes the attempt fail at once instead of blocking the test, which still has to answer
  // the waiting run.
  EXPECT_NE(0, flock(backup_db, LOCK_EX | LOCK_NB));  // the backup waits for the run
  answer(waiting, "1\n");
  EXPECT_EQ(0, finish(waiting).exit_code);
  // The same attempt succeeds once the run has ended, so its lock does not outlive it.
  EXPECT_EQ(0, flock(backup_db, LOCK_EX | LOCK_NB));
  close(backup_db);
  close(backup_exe);
}

// A closed standard stream must not become the file's descriptor: each run
// leaves its file exactly as the same run with the stream open.
TEST(closed_streams, never_let_console_text_into_the_file) {
  // POSIX open returns the lowest free number, so with stream 1 closed the database could become
  // descriptor 1 and receive the transcript. The cases cover growing, creating and editing a file.
  struct program_case {
    const char* program;
    std::string file;
    bytes before;  // empty: no such file before
    std::string input;
  };
  const bytes database = fixtures::expected_database::new_database(2);
  const program_case cases[] = {
      {"dbmake", "database.dat", database, "1\n"},
      {"dbmake", "database.dat", {}, "1\n"},
      {"cfgtalvo", "TALVO.EXE", test_executable(), "TALVO.EXE\n" + std::string(10, '\n')},
      {"libinit", "ROUTINES.DAT", {}, "y\n\n"},
  };
  for (const program_case& c : cases) {
    // Each call uses a fresh directory and returns the run, the file's bytes if it exists, and the
    // names left behind, so that runs can be compared with each other.
    const auto run_with = [&](const std::vector<int>& closed) {
      scratch_dir dir;
      if (!c.before.empty()) write_file(dir / c.file, c.before);
      run_options options = in(dir);
      options.closed_streams = closed;
      const program_run run = run_program(c.program, c.input, options);
      std::vector<std::string> names;
      for (const auto& entry : fs::directory_iterator(dir.path)) names.push_back(entry.path().filename().string());
      return std::make_tuple(run, read_file(dir / c.file), names);
    };
    // The run with all streams open is the reference. If it fails, comparing the others with it
    // would prove nothing, hence the assertion below.
    const auto [normal, normal_file, normal_names] = run_with({});
    ASSERT_EQ(0, normal.exit_code) << c.program;
    for (const int stream : {0, 1, 2}) {
      SCOPED_TRACE(std::string(c.program) + " with stream " + std::to_string(stream) + " closed");
      const auto [run, file, names] = run_with({stream});
      EXPECT_EQ(0, run.signal);
      if (stream == 0) {
        // No answers at all: nothing is written.
        EXPECT_EQ(1, run.exit_code);
        // Without input a file that existed keeps its bytes and one that did not is not created,
        // so the reference run does not apply here.
        EXPECT_EQ(c.before.empty() ? std::nullopt : std::optional<bytes>(c.before), file);
        EXPECT_EQ(c.before.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.file}, names);
        continue;
      }
      EXPECT_EQ(normal_names, names);
      // A closed output stream does not count as a failure, unlike a pipe whose reader has gone,
      // for which dbmake ends with 1.
      EXPECT_EQ(0, run.exit_code);
      EXPECT_EQ(normal_file, file);
      if (stream == 1) {
        EXPECT_EQ("", run.output);
      }
    }
  }
}

// A run that fails after opening its file writes a reason on standard
// error: with standard error closed that reason must not land in the file.
TEST(closed_streams, a_failing_run_keeps_its_reason_out_of_the_file) {
  const struct {
    const char* program;
    std::string file;
    bytes before;
    std::string input;
  } cases[] = {
      {"dbmake", "database.dat", fixtures::expected_database::new_database(2), "1\n"},
      {"cfgtalvo", "TALVO.EXE", test_executable(), "TALVO.EXE\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    scratch_dir dir;
    write_file(dir / c.file, c.before);
    // Held by another run, so the program opens the file and is refused.
    const int held = open((dir / c.file).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_LE(0, held);
    // The braces zero the other fields. A zero l_start and l_len cover the file from its start to
    // its end, whatever its size, and open file description locks require l_pid to be 0.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    // The lock belongs to the open file description and conflicts with record locks taken
    // elsewhere. A write lock needs a descriptor open for writing, hence O_RDWR, and close-on-exec
    // keeps the descriptor out of the program under test.
    ASSERT_EQ(0, fcntl(held, F_OFD_SETLK, &whole));
    run_options options = in(dir);
    // Descriptor 2 is free when the program opens its file, so the reason for the refusal would go
    // into that file if the open were given this number.
    options.closed_streams = {2};
    const program_run run = run_program(c.program, c.input, options);
    // Closing the only descriptor drops the lock, and the file is then read back for comparison.
    close(held);
    EXPECT_EQ(0, run.signal);
    EXPECT_EQ(1, run.exit_code);
    EXPECT_TRUE(same_bytes(c.before, *read_file(dir / c.file)));
  }
}
