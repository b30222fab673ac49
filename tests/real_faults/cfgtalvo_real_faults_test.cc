// The real cfgtalvo against real failures of the operating system.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures/cfgtalvo_transcript.h"
#include "tests/fixtures/test_executable.h"
#include "tests/support/byte_compare.h"
#include "tests/support/descriptors_spent.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

using fixtures::executable::block_at;
using fixtures::executable::block_bytes;
using fixtures::executable::stored_path_end;
using fixtures::executable::test_executable;

namespace fs = std::filesystem;
using namespace fixtures::cfgtalvo_transcript;

// Enter at every question of the ten editors.
const std::string all_enter = "TALVO.EXE\n" + std::string(10, '\n');

// The executable after an all-Enter save: only the zero byte after the path.
std::vector<std::uint8_t> saved_unchanged() {
  std::vector<std::uint8_t> file = test_executable();
  // The path's end is counted from the start of the block, so the block's own position is added to
  // get the place in the file.
  file[block_at + stored_path_end] = 0;
  return file;
}

}  // namespace

TEST(cfgtalvo_real_faults, a_file_size_limit_inside_the_block_fails_the_save_and_keeps_the_length) {
  // The transcript of the same run with room to save, up to its last words.
  scratch_dir reference;
  write_file(reference / "TALVO.EXE", test_executable());
  const program_run whole = run_program("cfgtalvo", all_enter, in(reference));
  ASSERT_EQ(0, whole.exit_code);
  // This must stop the test on failure: the subtraction below is unsigned and would wrap if the
  // output were shorter than the closing words.
  ASSERT_TRUE(whole.output.ends_with(saved)) << escaped(whole.output);
  ASSERT_TRUE(same_bytes(saved_unchanged(), *read_file(reference / "TALVO.EXE")));
  const std::string dialogue = whole.output.substr(0, whole.output.size() - saved.size());

  // The three limits let through nothing of the block, a part that ends ten bytes before the end
  // of the stored path, and all but its last byte. So the save is cut at its start, in the middle
  // and at its very end.
  for (const long limit : {static_cast<long>(block_at), static_cast<long>(block_at + stored_path_end - 10),
                           static_cast<long>(block_at + block_bytes - 1)}) {
    SCOPED_TRACE(limit);
    scratch_dir dir;
    write_file(dir / "TALVO.EXE", test_executable());
    run_options options = in(dir);
    options.file_size_limit = limit;
    const program_run run = run_program("cfgtalvo", all_enter, options);
    EXPECT_EQ(1, run.exit_code);
    // A write past the file size limit raises SIGXFSZ, which by default kills the process. No
    // signal here means that the program lived on to restore the file and say so.
    EXPECT_EQ(0, run.signal);
    EXPECT_TRUE(same_bytes(dialogue + not_saved, run.output));
    // What fitted below the limit is put back as it was, and the length stays.
    EXPECT_TRUE(same_bytes(test_executable(), *read_file(dir / "TALVO.EXE")));
  }
}

TEST(cfgtalvo_real_faults, devices_and_pipes_are_refused_with_their_reason_and_the_banner_again) {
  scratch_dir dir;
  // The pipe has no writer, so a plain blocking open for reading would wait for ever; the refusal
  // has to come without that.
  ASSERT_EQ(0, mkfifo((dir / "PIPE.EXE").c_str(), 0644));
  for (const std::string path : {"/dev/full", "/dev/zero", "PIPE.EXE"}) {
    SCOPED_TRACE(path);
    const program_run run = run_program("cfgtalvo", path + "\n\n", in(dir));
    EXPECT_EQ(1, run.exit_code);
    // The answer is followed by a carriage return, then the banner comes again, and the empty
    // second answer ends the run with one more return.
    EXPECT_TRUE(same_bytes(banner + path + "\r" + banner + "\r", run.output));
    EXPECT_EQ("cfgtalvo: " + path + ": not a regular file\n", run.errors);
  }
}

// A loop device holding an executable reads as the executable itself; it is
// refused all the same, before its block is read. Needs the loop driver.
TEST(cfgtalvo_real_faults, a_block_device_holding_an_executable_is_never_edited) {
  scratch_dir dir;
  // 28 * 1024 = 28672 bytes is a whole number of 512-byte sectors, so the loop device shows the
  // entire file. It also reaches past the end of the configuration block.
  write_file(dir / "BACKING.EXE", test_executable(28 * 1024));
  const std::string attach = "losetup --find --show " + (dir / "BACKING.EXE") + " 2>/dev/null";
  FILE* made = popen(attach.c_str(), "r");
  ASSERT_NE(nullptr, made);
  char line[256] = {};
  const bool attached = fgets(line, sizeof line, made) != nullptr;
  pclose(made);
  // No line from losetup means that no device was attached, so there is nothing to detach before
  // skipping.
  if (!attached) GTEST_SKIP() << "no loop device to attach";
  std::string device(line);
  device.erase(device.find_last_not_of('\n') + 1);
  // Enough Enters follow to go through all ten editors, so a device that was wrongly accepted
  // would be edited and the comparison at the end would show it.
  const program_run run = run_program("cfgtalvo", device + "\n" + std::string(11, '\n'), in(dir));
  // Detached before the results are checked, so that a failed check does not leave the device
  // attached to a file in the scratch folder.
  EXPECT_EQ(0, std::system(("losetup -d " + device).c_str()));
  EXPECT_EQ(1, run.exit_code);
  EXPECT_TRUE(same_bytes(banner + device + "\r" + banner + "\r", run.output));
  EXPECT_EQ("cfgtalvo: " + device + ": not a regular file\n", run.errors);
  EXPECT_TRUE(same_bytes(test_executable(28 * 1024), *read_file(dir / "BACKING.EXE")));
}

TEST(cfgtalvo_real_faults, names_that_cannot_be_opened_bring_the_banner_again) {
  struct row {
    const char* what;
    void (*make)(const scratch_dir&);
  };
  const row rows[] = {
      {"a directory", [](const scratch_dir& d) { fs::create_directory(d / "TALVO.EXE"); }},
      {"a link to nothing", [](const scratch_dir& d) { fs::create_symlink("GONE.EXE", d / "TALVO.EXE"); }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    scratch_dir dir;
    r.make(dir);
    const program_run run = run_program("cfgtalvo", "TALVO.EXE\n\n", in(dir));
    EXPECT_EQ(1, run.exit_code);
    EXPECT_TRUE(same_bytes(banner + "TALVO.EXE\r" + banner + "\r", run.output));
    // Opening the link in a way that creates files would make its target; the name must still lead
    // to nothing afterwards.
    EXPECT_FALSE(fs::exists(dir / "GONE.EXE"));
  }
}

TEST(cfgtalvo_real_faults, no_descriptor_left_brings_the_banner_again_and_changes_nothing) {
  scratch_dir dir;
  write_file(dir / "TALVO.EXE", test_executable());
  // Here all_enter starts with the executable's name. Once the open fails, the first Enter answers
  // the repeated banner and ends the run, and the other nine are not needed.
  const program_run run = run_with_descriptors_spent("cfgtalvo", dir.path, all_enter);
  EXPECT_EQ(1, run.exit_code);
  EXPECT_TRUE(same_bytes(banner + "TALVO.EXE\r" + banner + "\r", run.output));
  EXPECT_TRUE(same_bytes(test_executable(), *read_file(dir / "TALVO.EXE")));
}
