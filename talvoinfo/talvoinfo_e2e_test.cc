// The talvoinfo binary on files the real programs made, in a scratch
// directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/rollback_record.h"
#include "tests/fixtures/test_executable.h"
#include "tests/support/byte_compare.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

using fixtures::executable::test_executable;

struct looked {
  program_run run;
  std::string errors;
};

// Runs the binary inside the scratch directory with its input closed, since its files come from
// the operands alone.
looked talvoinfo(const scratch_dir& dir, const std::vector<std::string>& arguments) {
  run_options options = in(dir);
  options.close_input = true;
  options.arguments = arguments;
  looked l;
  l.run = run_program("talvoinfo", "", options);
  l.errors = l.run.errors;
  return l;
}

// Matches a whole line. It wants a line feed before the line too, so the first line of the output
// is not found.
bool has_line(const std::string& output, const std::string& line) {
  return output.find("\n" + line + "\n") != std::string::npos;
}

}  // namespace

TEST(talvoinfo_e2e, files_the_three_programs_made_are_sound) {
  scratch_dir dir;
  ASSERT_EQ(0, run_program("dbmake", "2\n", in(dir)).exit_code);
  ASSERT_EQ(0, run_program("dbmake", "1\n", in(dir)).exit_code);  // an expansion
  run_program("libinit", "y\n\n", in(dir));
  write_file(dir / "TALVO.EXE", test_executable());
  run_program("cfgtalvo", "TALVO.EXE\n" + std::string(16, '\n'), in(dir));
  // Kept to show at the end that looking left the file as it was, byte for byte.
  const std::vector<std::uint8_t> database = *read_file(dir / "database.dat");

  const looked l = talvoinfo(dir, {"database.dat", "ROUTINES.DAT", "TALVO.EXE"});
  EXPECT_EQ(0, l.run.exit_code) << l.run.output << l.errors;
  EXPECT_EQ("", l.errors);
  // Two maps and one more make three groups of 512 blocks, 1536 in all. Four are in use, the three
  // map blocks and the global directory, which leaves 1532 free. The third group starts at 2 * 512
  // = 1024 and has only its map block in use, hence 511.
  for (const char* line : {"  map count: 3", "  groups: 3", "    map block 1024: free count 511", "  blocks in use: 4",
                           "  blocks free: 1532", "ROUTINES.DAT: routine library", "  cfgtalvo accepts it: yes"})
    EXPECT_TRUE(has_line(l.run.output, line)) << line << "\n" << l.run.output;
  EXPECT_EQ(std::string::npos, l.run.output.find('\r'));  // LF line ends for Linux tools
  EXPECT_EQ(database, *read_file(dir / "database.dat"));
}

TEST(talvoinfo_e2e, damage_gives_1_and_a_file_it_cannot_read_gives_2) {
  scratch_dir dir;
  ASSERT_EQ(0, run_program("dbmake", "2\n", in(dir)).exit_code);
  std::vector<std::uint8_t> database = *read_file(dir / "database.dat");
  // This byte belongs to block 0's map count: it now says 3, while the file holds two groups.
  database[1022] = 3;
  write_file(dir / "database.dat", database);
  chmod((dir / "database.dat").c_str(), 0444);  // read-only is no obstacle to reading

  looked l = talvoinfo(dir, {"database.dat"});
  EXPECT_EQ(1, l.run.exit_code);
  EXPECT_TRUE(has_line(l.run.output, "  problem: block 0: map count 3, groups found 2")) << l.run.output;
  EXPECT_EQ(database, *read_file(dir / "database.dat"));

  l = talvoinfo(dir, {"--json", "missing.dat", "."});
  EXPECT_EQ(2, l.run.exit_code);
  EXPECT_NE(std::string::npos, l.errors.find("talvoinfo: missing.dat: ")) << l.errors;
  EXPECT_NE(std::string::npos, l.errors.find("talvoinfo: .: ")) << l.errors;
  // Neither operand can be looked at, yet each still gets its JSON object on a line of its own.
  EXPECT_EQ(2u, static_cast<std::size_t>(std::count(l.run.output.begin(), l.run.output.end(), '\n')));
}

// dbmake holds its lock from the open to the end, at its question and
// while it expands (stopped there, with its rollback record made).
TEST(talvoinfo_e2e, a_dbmake_at_work_is_told_as_a_run_in_progress_with_status_2) {
  scratch_dir dir;
  ASSERT_EQ(0, run_program("dbmake", "1\n", in(dir)).exit_code);
  const std::string reason =
      "talvoinfo: database.dat: in use: another run holds its lock (dbmake expanding it, or cfgtalvo editing it); "
      "look again once that run has ended\n";

  started_program asking = start_program("dbmake", in(dir));
  std::string shown;
  // Read byte by byte up to the prompt, at which point dbmake has the file open and waits. A read
  // that gives nothing ends the loop as well, so a dbmake that dies early cannot hang the test
  // here.
  for (char c = 0; shown.find("expand database: ") == std::string::npos && read(asking.output, &c, 1) == 1;) shown += c;
  looked l = talvoinfo(dir, {"database.dat"});
  EXPECT_EQ(2, l.run.exit_code);
  EXPECT_EQ(reason, l.errors);
  EXPECT_TRUE(has_line(l.run.output,
                       "  run in progress: yes: another run holds the file's lock; what is shown may change under it"))
      << l.run.output;
  // The empty answer lets dbmake end; with its lock gone the file gets a verdict again.
  answer(asking, "\n");
  finish(asking);
  EXPECT_EQ(0, talvoinfo(dir, {"database.dat"}).run.exit_code);

  const std::string record = dir / ".database.dat.rollback";
  bool caught = false;
  // Whether the record is seen in time is a matter of luck, so the expansion is tried up to twenty
  // times.
  for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
    started_program expanding = start_program("dbmake", in(dir));
    answer(expanding, "100\n");
    struct stat st {};
    // Caught once the record is whole: a record stopped half-written is
    // rightly shown as torn.
    const auto whole = [&] { return stat(record.c_str(), &st) == 0 && st.st_size == rollback_record_size; };
    // Spins without a pause, because the record may be there only briefly.
    while (!whole() && waitpid(expanding.pid, nullptr, WNOHANG) == 0) {
    }
    kill(expanding.pid, SIGSTOP);
    // Asked again after the stop: dbmake may have removed the record between the last look and the
    // signal.
    if (whole()) {
      caught = true;
      l = talvoinfo(dir, {"--json", "database.dat"});
      EXPECT_EQ(2, l.run.exit_code);
      EXPECT_EQ(reason, l.errors);
      EXPECT_NE(std::string::npos, l.run.output.find("\"in_use\":true,")) << l.run.output;
      EXPECT_NE(std::string::npos, l.run.output.find("\"state\":\"expansion in progress\"")) << l.run.output;
      // The same record without a held lock would be reported as an unfinished expansion.
      EXPECT_EQ(std::string::npos, l.run.output.find("unfinished_expansion")) << l.run.output;
    }
    kill(expanding.pid, SIGKILL);
    finish(expanding);
    run_program("dbmake", "\n", in(dir));  // undoes the run killed
    // A record left over would make whole() true at once in the next round, before the new dbmake
    // had made its own.
    ASSERT_NE(0, stat(record.c_str(), &st));
  }
  EXPECT_TRUE(caught) << "no expansion was caught with its record made";
}

namespace {

// Writes one byte at `offset`, flushed or left in the page cache.
void poke(const std::string& path, off_t offset, std::uint8_t byte, bool flushed) {
  // A failed ASSERT in here leaves only this function; the calling test goes on, marked as failed.
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_LE(0, fd);
  ASSERT_EQ(1, pwrite(fd, &byte, 1, offset));
  if (flushed) {
    ASSERT_EQ(0, fsync(fd));
  }
  close(fd);
}

}  // namespace

TEST(talvoinfo_e2e, verify_free_finds_the_same_in_a_reserved_file_as_in_one_written_through) {
  // dbmake reserves the space unwritten: a file system that tells holes
  // calls all of it a hole but the map blocks. A byte written into a free
  // block makes a stretch of data among the holes, on disk or in the cache.
  scratch_dir reserved;
  scratch_dir written;
  ASSERT_EQ(0, run_program("dbmake", "4\n", in(reserved)).exit_code);
  const std::string path = reserved / "database.dat";
  // The four groups start at blocks 0, 512, 1024 and 1536, so 1500 and 1900 are not map blocks.
  // The second byte is the last of its block, where a check that stopped short would miss it.
  poke(path, 1500 * 1024 + 17, 0x55, true);
  poke(path, 1900 * 1024 + 1023, 0x01, false);
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_LE(0, fd);
  // Used only in the failure message. Where the file system tells no holes, this is the file's
  // length, and the two runs below then both read a file without holes.
  const off_t first_hole = lseek(fd, 0, SEEK_HOLE);
  close(fd);
  const looked sparse = talvoinfo(reserved, {"--verify-free", "database.dat"});

  write_file(written / "database.dat", *read_file(path));  // every byte written: no hole
  const looked dense = talvoinfo(written, {"--verify-free", "database.dat"});
  EXPECT_EQ(1, sparse.run.exit_code) << sparse.errors;
  // The whole outputs are compared, so the two files must agree in each line and not just in the
  // two problems.
  EXPECT_TRUE(same_bytes(dense.run.output, sparse.run.output)) << "the first hole at " << first_hole;
  for (const char* line : {"  problem: block 1500: its type table calls it free, but it is not zero",
                           "  problem: block 1900: its type table calls it free, but it is not zero"})
    EXPECT_TRUE(has_line(sparse.run.output, line)) << line << "\n" << sparse.run.output;
}

TEST(talvoinfo_e2e, help_and_version_as_for_a_linux_tool) {
  scratch_dir dir;
  looked l = talvoinfo(dir, {"--help"});
  EXPECT_EQ(0, l.run.exit_code);
  EXPECT_NE(std::string::npos, l.run.output.find("--verify-free"));
  l = talvoinfo(dir, {"--version"});
  EXPECT_EQ(0, l.run.exit_code);
  // Only the leading 1. is fixed here, so that a later minor version does not fail the test.
  EXPECT_TRUE(l.run.output.starts_with("talvoinfo (TALVO file utilities) 1.")) << l.run.output;
  l = talvoinfo(dir, {});
  EXPECT_EQ(2, l.run.exit_code);
  // A usage error leaves standard output empty, so a program reading it gets no half result.
  EXPECT_EQ("", l.run.output);
}
