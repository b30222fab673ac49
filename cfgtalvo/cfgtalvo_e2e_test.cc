// The built program on real files and a real console pipe.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/fixtures/cfgtalvo_transcript.h"
#include "tests/fixtures/test_executable.h"
#include "tests/support/byte_compare.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

using fixtures::executable::block_at;
using fixtures::executable::put_block;
using fixtures::executable::put_text;
using fixtures::executable::stored_path_end;
using fixtures::executable::test_executable;

using namespace fixtures::cfgtalvo_transcript;

// Runs the dialogue once from start to save, checking each byte printed and then each byte of the
// file. The sixteen input lines are used up in the order the questions come; an empty line keeps
// the value held, as for the error drive and Control-G.
TEST(cfgtalvo_program, whole_transcript_and_save) {
  scratch_dir dir;
  ::mkdir((dir / "Bin").c_str(), 0755);
  // Stored as Bin/TALVO.EXE but typed as bin\talvo.exe, so the run gets past the first prompt only
  // if the name is matched without regard to case and the backslash is taken as a separator.
  write_file(dir / "Bin/TALVO.EXE", test_executable());
  const std::string input = "bin\\talvo.exe\n40000\nd\ny\nc:\\r\\lib.dat\n\ny\nerr.msg\ny\n2\n1bh\n12\nn\ny\n\n12\n";
  const program_run run = run_program("cfgtalvo", input, in(dir));
  const std::string expected = banner + "bin\\talvo.exe\r" +
                               "\r\n\nPartition + local symbol table together will equal 64K.\r\n"
                               "Memory not specified as partition will be use for locals.\r\n"
                               "Enter partition size in bytes (32768): 40000\r"
                               "\r\nEnter default I/O drive -- A-P,* -- (C): d\r"
                               "\r\nCurrently, the routine-file pathname is: C:\\TALVO\\RTN.DAT"
                               "\r\nDo you want to change it? (Y/N) y\r"
                               "\r\nEnter new pathname (40 max): c:\\r\\lib.dat\r"
                               "\r\nEnter default error message drive -- A-P,* -- (D): \r"
                               "\r\nDo you want to change the error message file name? (Y/N) y\r"
                               "\r\nEnter name for new error message file: err.msg\r\r\n"
                               "\r\nCurrently the clear screen string is (decimal) -- 27 91 \r\n"
                               "                                 (hexadecimal) -- 1B 5B "
                               "\r\nDo you want to change it? (Y/N) y\r"
                               "\r\nHow many characters in the clear screen string? 2\r\r\n"
                               "Enter one character (hexadecimal or decimal) -- 1bh\r\r\n"
                               "Enter one character (hexadecimal or decimal) -- 12\r\r\n"
                               "\r\nCurrently the auto-execute command is DO ^A"
                               "\r\nDo you want to change it? (Y/N) n\r"
                               "\r\nControl-C breaking is currently enabled"
                               "\r\nDo you want to change it? (Y/N) y\r"
                               "\r\nIt's changed"
                               "\r\nControl-G talk-through is currently disabled"
                               "\r\nDo you want to change it? (Y/N) \r"
                               "\r\n\nThe TALVO standard specifies 9 significant digits for numeric representation.\r\n"
                               "You may change it within the range 1 to 14 digits.\r\n"
                               "Enter number of significant digits   (9): 12\r" +
                               saved;
  EXPECT_TRUE(same_bytes(expected, run.output));
  EXPECT_EQ(0, run.exit_code);

  // The expected file starts from the same fixture and gets just the edited offsets, so a stray
  // write anywhere else fails the comparison too.
  auto file = test_executable();
  file[block_at + stored_path_end] = 0;  // written when the old path is shown
  // Offset 5 is the I/O drive counted from A, so D is 3. Offset 6 is the clear screen length, 2,
  // followed by its codes: 1bh is 27, and 12 without an h is decimal.
  put_block(file, 5, {3, 2, 27, 12});
  put_block(file, 13, {12});
  // Low byte first: 0x9C40 is 40000.
  put_block(file, 28, {0x40, 0x9C});
  // The name is kept in upper case without its dot, padded to 8 characters plus 3 for the
  // extension.
  put_text(file, 32, "ERR     MSG");
  // Control-C off, then the pathname's maximum, 41 for the 40 characters the prompt offers and a
  // zero, then the new length, 12.
  put_block(file, 361, {0, 41, 12});
  // The length 13 is spelled out because a string_view made from the bare literal would stop
  // before the zero that has to be compared.
  put_text(file, 364, std::string_view("C:\\R\\LIB.DAT\0", 13));
  EXPECT_TRUE(same_bytes(file, *read_file(dir / "Bin/TALVO.EXE")));
}

// Root may open a 0444 file for writing, so the refusal can't rest on a failing open; the program
// has to look at the mode itself. A refused name brings the banner again, and the empty second
// line then ends the run with status 1.
TEST(cfgtalvo_program, read_only_executable_is_refused_even_for_root) {
  scratch_dir dir;
  const auto file = test_executable();
  write_file(dir / "TALVO.EXE", file);
  ::chmod((dir / "TALVO.EXE").c_str(), 0444);
  const program_run run = run_program("cfgtalvo", "TALVO.EXE\n\n", in(dir));
  EXPECT_TRUE(same_bytes(banner + "TALVO.EXE\r" + banner + "\r", run.output));
  EXPECT_EQ(1, run.exit_code);
  EXPECT_TRUE(same_bytes(file, *read_file(dir / "TALVO.EXE")));
}

TEST(cfgtalvo_program, closed_input_ends_with_a_line_break_and_writes_nothing) {
  scratch_dir dir;
  const auto file = test_executable();
  write_file(dir / "TALVO.EXE", file);
  // Here standard input is closed outright; the second run below has a pipe that runs dry partway.
  run_options no_input = in(dir);
  no_input.close_input = true;
  program_run run = run_program("cfgtalvo", "", no_input);
  EXPECT_TRUE(same_bytes(banner + "\r\n", run.output));
  EXPECT_EQ(1, run.exit_code);

  // The input ends at the I/O drive question, after a partition size of 1 was accepted. The file
  // must still be unchanged, so answers are held back until the dialogue is complete.
  run = run_program("cfgtalvo", "TALVO.EXE\n1\n", in(dir));
  EXPECT_TRUE(run.output.ends_with("(C): \r\n")) << escaped(run.output);
  EXPECT_EQ(1, run.exit_code);
  EXPECT_TRUE(same_bytes(file, *read_file(dir / "TALVO.EXE")));
}

}  // namespace
