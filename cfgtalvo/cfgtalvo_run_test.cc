/*
 * Runs the complete dialogue against a simulated DOS and checks the resulting file bytes, the
 * console text, the exit code and the DOS calls made. Most tests build a script of answers, pass
 * it with a sample executable to run_on, and compare the file with an expected copy patched at
 * block offsets. The simulated DOS is global: its counts, trace and error text describe the latest
 * run, so they must be checked before another run starts. Tests that inject a fault first do a
 * clean run to learn the position of the operation that is to fail.
 */
#include "cfgtalvo/cfgtalvo_run.h"
#include "cfgtalvo/answers.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "dos/fake/fake_dos.h"
#include "tests/fixtures/cfgtalvo_transcript.h"
#include "tests/fixtures/test_executable.h"
#include "tests/support/byte_compare.h"

using namespace cfgtalvo;

namespace {

using fixtures::executable::block_at;
using fixtures::executable::put_block;
using fixtures::executable::put_text;
using fixtures::executable::stored_path_end;
using fixtures::executable::test_executable;

constexpr std::string_view exe = "TALVO.EXE";
using namespace fixtures::cfgtalvo_transcript;

// A copy of what one run left behind, so it can still be compared after a later run has reset the
// simulated DOS. The code starts at -1, which is neither of the two exit statuses.
struct run_result {
  int code = -1;
  bool input_ended = false;  // the run ended at a question, for want of input
  std::string output;
  std::vector<std::uint8_t> file;
};

// Runs the program as its main would, on `file` placed as TALVO.EXE.
run_result run_on(const std::vector<std::uint8_t>& file, std::string_view input, bool read_only = false,
                  bool terminal = false) {
  // The reset comes first because it discards the files, input and counts of the previous run;
  // anything set up before it would be lost.
  fake_dos::reset();
  fake_dos::set_terminal(terminal);
  fake_dos::add_file(exe, file, read_only);
  fake_dos::set_input(input);
  run_result r;
  r.code = run_cfgtalvo();
  r.input_ended = input_has_ended();
  r.output = fake_dos::output();
  // The pointer can be followed without a test, since the file was added under this name a few
  // lines above.
  r.file = *fake_dos::file(exe);
  return r;
}

// The path, then the ten editors' answers; each slot is Enter unless given.
using slots = std::array<std::string, 10>;
// The slots follow the order of the questions: partition size, I/O drive, pathname, error drive,
// error file, clear screen, auto-execute, Control-C, Control-G, digits. A given slot must bring
// all its own line ends, as in "y\n3\n" for two answers; without the last one its text would run
// into the next slot's answer.
std::string answers(const slots& given = {}) {
  std::string input = std::string(exe) + "\n";
  for (const std::string& s : given) input += s.empty() ? "\n" : s;
  return input;
}

// Where the n-th operation of `kind` falls in a whole run that saves.
std::size_t index_in_a_save(fake_dos::op kind, std::size_t n) {
  // The run is made only for its trace, and the index fits a later run only if that uses the same
  // file and answers. It also replaces the state of the simulated DOS, so call this before setting
  // up the run that is to fail. The count n starts at 0, and value() throws if there is no such
  // operation.
  run_on(test_executable(), answers());
  return fake_dos::nth(kind, n).value();
}

std::size_t occurrences(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  // The search resumes one character after each match, so overlapping matches are counted too.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The expected file when no answer changes anything. It still differs from the input in one byte,
// because the pathname editor writes its closing zero before asking; most expectations start from
// this copy.
std::vector<std::uint8_t> after_enter_run() {
  auto file = test_executable();
  file[block_at + stored_path_end] = 0;
  return file;
}

TEST(dialogue, all_enter_changes_only_the_zero_after_the_pathname) {
  const auto r = run_on(test_executable(), answers());
  EXPECT_EQ(exit_saved, r.code);
  EXPECT_FALSE(r.input_ended);
  EXPECT_TRUE(same_bytes(after_enter_run(), r.file));
  EXPECT_TRUE(r.output.ends_with(saved));
  // All edits are gathered in memory, so a run makes one write however many questions it asks.
  EXPECT_EQ(1u, fake_dos::count_of(fake_dos::op::write));
}

TEST(dialogue, each_editor_changes_its_field_only) {
  // Offsets count from the start of the block, and stored lists the bytes expected there. The
  // partition size is kept low byte first: 1 gives 1, 0, and the answer 0 keeps the sample's 0x00,
  // 0x80, which is 32768. Likewise 00 keeps the 9 significant digits already there.
  const struct {
    std::size_t slot;
    std::string typed;
    std::size_t offset;
    std::vector<std::uint8_t> stored;
  } cases[] = {
      {0, "65535\n", 28, {255, 255}},
      {0, "1\n", 28, {1, 0}},
      {0, "0\n", 28, {0x00, 0x80}},
      {1, "*\n", 5, {254}},
      {1, "p\n", 5, {15}},
      {2, "y\nc:\\new\\rout.dat\n", 363, as_bytes(std::string(1, 15) + "C:\\NEW\\ROUT.DAT" + '\0')},
      {2, "yes\n\n", 363, {0, 0}},
      {3, "a\n", 30, {0}},
      {4, "y\nabc.def\n", 32, as_bytes("ABC     DEF")},
      {5, "y\n3\n1bh\n27\n0FFH\n", 6, {3, 27, 27, 255}},
      {6, "y\nD ^X\n", 103, as_bytes(std::string("\x01\x04") + "D ^X\r")},
      {6, "y\n\ny\n", 103, {0, 0, 13}},
      {7, "y\n", 361, {0}},
      {8, "Y\n", 25, {1}},
      {9, "14\n", 13, {14}},
      {9, "1\n", 13, {1}},
      {9, "00\n", 13, {9}},
  };
  for (const auto& c : cases) {
    slots given;
    given[c.slot] = c.typed;
    const auto r = run_on(test_executable(), answers(given));
    // The expectation is rebuilt for each case and compared in full, so a stray change anywhere
    // else in the file fails the case as well.
    auto expected = after_enter_run();
    std::copy(c.stored.begin(), c.stored.end(), expected.begin() + static_cast<std::ptrdiff_t>(block_at + c.offset));
    EXPECT_EQ(0, r.code) << c.typed;
    EXPECT_FALSE(r.input_ended) << c.typed;
    EXPECT_TRUE(same_bytes(expected, r.file)) << c.typed;
    EXPECT_TRUE(r.output.ends_with(saved)) << c.typed;
  }
}

TEST(dialogue, switches_turn_over_whatever_they_held) {
  auto file = test_executable();
  // Neither value is the 1 that the program itself writes for on, which checks that any nonzero
  // byte reads as enabled.
  put_block(file, 361, {0x80});
  put_block(file, 25, {0xFF});
  slots given;
  given[7] = "y\n";
  given[8] = "y\n";
  auto r = run_on(file, answers(given));
  EXPECT_NE(r.output.find("Control-C breaking is currently enabled"), std::string::npos);
  EXPECT_NE(r.output.find("Control-G talk-through is currently enabled\r\nDo you want to change it? (Y/N) y\r"
                          "\r\nIt's changed"),
            std::string::npos);
  EXPECT_EQ(0, r.file[block_at + 361]);
  EXPECT_EQ(0, r.file[block_at + 25]);
  // The second run starts from the file the first one saved, with both switches at 0. They come
  // back as 1, so the original 0x80 and 0xFF are not restored.
  r = run_on(r.file, answers(given));
  EXPECT_NE(r.output.find("Control-C breaking is currently disabled"), std::string::npos);
  EXPECT_EQ(1, r.file[block_at + 361]);
  EXPECT_EQ(1, r.file[block_at + 25]);
}

// Each refused answer and where the dialogue goes on: the bytes printed from
// the refused answer's echo to the next question.
TEST(dialogue, refused_answers_ask_again) {
  const std::string partition = "\r\n\nPartition + local symbol table together will equal 64K.\r\n";
  const std::string digits = "\r\n\nThe TALVO standard specifies 9 significant digits";
  const std::string clear_shown = "\r\nCurrently the clear screen string is (decimal) -- ";
  // In most cases typed holds the refused answer and then a bare Enter, which accepts the current
  // value when the question returns. Slot 9 covers both kinds of refusal: 100 has too many
  // characters, while 15 and 99 fit in two characters but exceed 14.
  const struct {
    std::size_t slot;
    std::string typed;
    std::string shown;
  } cases[] = {
      {0, "12a\n\n", "12a\r\r\nInvalid partition size" + partition},
      {0, "123456\n\n", "123456\r\r\nInvalid partition size" + partition},
      {0, "65536\n\n", "65536\r\r\nInvalid partition size" + partition},
      {1, "Q\n\n", "Q\r\r\nEnter default I/O drive -- A-P,* -- (C): \r"},
      {1, "CC\n\n", "CC\r\r\nEnter default I/O drive -- A-P,* -- (C): \r"},
      {2, "x\n\n", "x\r\r\nDo you want to change it? (Y/N) \r\r\nEnter default error"},
      {3, "C:\n\n", "C:\r\r\nEnter default error message drive -- A-P,* -- (D): \r"},
      {4, "?\n\n", "?\r\r\nDo you want to change the error message file name? (Y/N) \r"},
      {4, "y\n\n\n",
       "y\r\r\nEnter name for new error message file: \r\r\n"
       "\r\nDo you want to change the error message file name? (Y/N) \r"},
      {5, "z\n\n", "z\r\r\nDo you want to change it? (Y/N) \r\r\nCurrently the auto"},
      {5, "y\n\n\n", "y\r\r\nHow many characters in the clear screen string? \r\r\n" + clear_shown},
      {5, "y\n12\n\n", "12\r\r\n" + clear_shown},
      {5, "y\n0\n7\nx\n1\n1\n",
       "0\r\r\n\r\nHow many characters in the clear screen string? 7\r\r\n"
       "\r\nHow many characters in the clear screen string? x\r\r\n"
       "\r\nHow many characters in the clear screen string? 1\r\r\n"},
      {5, "y\n1\n1G\n256\n1bh\n",
       "1G\r\r\n ??? invalid character\r\nRe-enter character please -- 256\r\r\n"
       " ??? invalid character\r\nRe-enter character please -- 1bh\r\r\n"
       "\r\nCurrently the auto"},
      {6, "k\n\n", "k\r\r\nDo you want to change it? (Y/N) \r\r\nControl-C"},
      {7, "k\n\n", "k\r\r\nControl-C breaking is currently enabled\r\nDo you want to change it? (Y/N) \r"},
      {8, "-\n\n", "-\r\r\nControl-G talk-through is currently disabled\r\nDo you want to change it? (Y/N) \r"},
      {9, "abc\n\n", "abc\r\r\nInvalid partition size" + digits},
      {9, "100\n\n", "100\r\r\nInvalid partition size" + digits},
      {9, "15\n\n", "15\r\r\nInvalid partition size" + digits},
      {9, "99\n\n", "99\r\r\nInvalid partition size" + digits},
  };
  for (const auto& c : cases) {
    slots given;
    given[c.slot] = c.typed;
    const auto r = run_on(test_executable(), answers(given));
    EXPECT_EQ(0, r.code) << c.typed;
    EXPECT_FALSE(r.input_ended) << c.typed;
    // Exactly one occurrence is required, so shown runs on into the following question to tell
    // this refusal from similar text elsewhere in the output.
    EXPECT_EQ(1u, occurrences(r.output, c.shown)) << escaped(c.typed) << "\n" << escaped(r.output);
    // The digits question refuses with the same words as the partition question, so one count
    // serves both. Cases whose text has no such message must not produce it at all.
    EXPECT_EQ(c.shown.find("Invalid") == std::string::npos ? 0u : 1u, occurrences(r.output, "Invalid partition size"));
    EXPECT_TRUE(r.output.ends_with(saved)) << c.typed;
  }
}

TEST(dialogue, clear_screen_entry_abandoned_keeps_what_was_stored) {
  slots given;
  // The answers are yes, a count of 3, the code 1, an empty line that abandons the entry, and n to
  // leave the string as it now stands. The 91 and 50 shown after the 1 are the sample's own second
  // and third codes.
  given[5] = "y\n3\n1\n\nn\n";
  const auto r = run_on(test_executable(), answers(given));
  EXPECT_EQ(1u, occurrences(r.output,
                            "Enter one character (hexadecimal or decimal) -- \r\r\n"
                            "\r\nCurrently the clear screen string is (decimal) -- 1 91 50 \r\n"
                            "                                 (hexadecimal) -- 01 5B 32 \r\n"
                            "Do you want to change it? (Y/N) n\r"))
      << escaped(r.output);
  auto expected = after_enter_run();
  put_block(expected, 6, {3, 1, 91, 50});
  EXPECT_TRUE(same_bytes(expected, r.file));

  // Abandoned at the prompt that follows a refused code, too.
  given[5] = "y\n2\n7\nzz\n\nn\n";
  const auto again = run_on(test_executable(), answers(given));
  // The first expectation can be patched further because the bytes behind the new code, 91 and 50,
  // are the sample's in both runs. Only the count and the first code differ.
  put_block(expected, 6, {2, 7});
  EXPECT_TRUE(same_bytes(expected, again.file));
}

TEST(dialogue, undefined_values_and_an_undeleted_empty_command) {
  auto file = test_executable();
  put_block(file, 6, {0});
  put_block(file, 103, {0});
  slots given;
  // The four answers are yes to changing, an empty command, n to deleting it, and Enter to leave
  // the editor when the question comes round again.
  given[6] = "y\n\nn\n\n";
  const auto r = run_on(file, answers(given));
  EXPECT_EQ(1u, occurrences(r.output, "\r\nCurrently the clear screen string is undefined\r\nDo you"));
  EXPECT_EQ(1u, occurrences(r.output,
                            "\r\nCurrently the auto-execute command is undefined\r\nDo you want to change it? (Y/N) y\r"
                            "\r\nEnter the TALVO commands to auto-execute\r\n\r"
                            "\r\nDo you want to delete it? (Y/N) n\r"
                            "\r\nCurrently the auto-execute command is \r\nDo you want to change it? (Y/N) \r"))
      << escaped(r.output);
  auto expected = file;
  expected[block_at + stored_path_end] = 0;
  // The 255 is the line maximum that was put into the flag byte for the read. It stays there
  // because the empty command was neither replaced nor deleted, followed by length 0 and the
  // carriage return.
  put_block(expected, 103, {255, 0, 13});
  EXPECT_TRUE(same_bytes(expected, r.file));
}

TEST(dialogue, long_answers_are_cut_at_their_records_on_a_terminal_and_end_a_script) {
  slots given;
  given[2] = "y\n" + std::string(60, 'p') + "\n";
  given[6] = "y\n" + std::string(300, 'a') + "\n";
  // The last argument makes the input a terminal, where surplus characters are dropped and the
  // dialogue carries on: 60 letters leave 40 in the path and 300 leave 254 in the command.
  const auto typed = run_on(test_executable(), answers(given), false, true);
  auto expected = after_enter_run();
  put_block(expected, 363, {40});
  // The path is expected in capitals and closed by a zero, whereas the command keeps its case and
  // ends with the carriage return.
  put_text(expected, 364, std::string(40, 'P') + std::string(1, '\0'));
  put_block(expected, 103, {1, 254});
  put_text(expected, 105, std::string(254, 'a') + "\r");
  EXPECT_TRUE(same_bytes(expected, typed.file));

  for (std::size_t slot : {2u, 6u}) {
    // Each long answer gets a run of its own, because from a script the first one already ends the
    // run and the second would never be reached.
    slots one;
    one[slot] = given[slot];
    const auto piped = run_on(test_executable(), answers(one));
    EXPECT_EQ(exit_not_saved, piped.code);
    EXPECT_TRUE(same_bytes(test_executable(), piped.file));
    EXPECT_TRUE(fake_dos::errors().ends_with("answer longer than the " + std::string(slot == 2 ? "40" : "254") +
                                             " characters this question takes\n"))
        << fake_dos::errors();
  }
}

TEST(dialogue, odd_path_records_stay_inside_the_block) {
  // The maximum counts the carriage return, so typed_kept is one less than the maximum after it
  // has been held to 1 through 148. That gives 147 for 255, 149 and 148, and 0 for both 0 and 1.
  const struct {
    std::uint8_t max;
    std::uint8_t length;
    std::size_t typed_kept;
  } cases[] = {{255, 16, 147}, {149, 16, 147}, {148, 16, 147}, {0, 16, 0}, {1, 16, 0}, {2, 16, 1}};
  for (const auto& c : cases) {
    auto file = test_executable();
    put_block(file, 362, {c.max, c.length});
    slots given;
    given[2] = "y\n" + std::string(200, 'q') + "\n";
    const auto r = run_on(file, answers(given), false, true);
    auto expected = file;
    // The old path's zero goes in before the new record, as in the program. With 147 letters the
    // new text covers that byte; with 0 or 1 it stays visible behind the shorter path.
    expected[block_at + stored_path_end] = 0;
    put_block(expected, 363, {static_cast<std::uint8_t>(c.typed_kept)});
    put_text(expected, 364, std::string(c.typed_kept, 'Q') + std::string(1, '\0'));
    EXPECT_TRUE(same_bytes(expected, r.file)) << int(c.max);
  }
  // A stored length past the block shows and ends the path at byte 511.
  auto file = test_executable();
  // The length is changed without touching the maximum, and the path is not edited, so only the
  // display and its closing zero are put to the test.
  put_block(file, 363, {200});
  const auto r = run_on(file, answers());
  auto expected = file;
  expected[block_at + 511] = 0;
  EXPECT_TRUE(same_bytes(expected, r.file));
  // Built with an explicit length of 147, the part of the text field that fits in the block ahead
  // of the final zero.
  const std::string shown(reinterpret_cast<const char*>(&file[block_at + 364]), 147);
  EXPECT_EQ(1u, occurrences(r.output, "pathname is: " + shown + "\r\nDo you"));
}

TEST(dialogue, empty_path_ends_at_once) {
  const auto r = run_on(test_executable(), "\n");
  EXPECT_EQ(exit_not_saved, r.code);
  EXPECT_FALSE(r.input_ended);
  // An empty answer stops the run before any file is opened, so not one DOS file operation may
  // appear.
  EXPECT_EQ(0u, fake_dos::operation_count());
  EXPECT_TRUE(r.output.starts_with(banner_start));
  EXPECT_TRUE(r.output.ends_with("(for example: C:\\MYTALVO\\TALVOB.EXE): \r"));
}

TEST(dialogue, unusable_files_bring_the_banner_back) {
  // A missing file, a read-only one, and one whose read fails.
  for (const std::string_view path : {"NOSUCH.EXE\n", "TALVO.EXE\n"}) {
    const bool read_only = path == "TALVO.EXE\n";
    // The name is followed by an empty line, which ends the run at the second banner. The
    // read-only flag matters only for the round that names the file that exists.
    const auto r = run_on(test_executable(), std::string(path) + "\n", read_only);
    EXPECT_EQ(exit_not_saved, r.code);
    EXPECT_EQ(2u, occurrences(r.output, banner_start));
    EXPECT_EQ(1u, occurrences(r.output, std::string(path.substr(0, path.size() - 1)) + "\r" + banner_start));
    EXPECT_TRUE(r.output.ends_with("TALVOB.EXE): \r"));
    EXPECT_TRUE(same_bytes(test_executable(), r.file));
  }
  // Found before the reset below, since the search itself performs a run. The operations up to the
  // first read are the same in both runs, so the index still fits.
  const std::size_t first_read = index_in_a_save(fake_dos::op::read, 0);
  fake_dos::reset();
  fake_dos::add_file(exe, test_executable());
  // Cutting the name and its line end off answers() leaves the ten Enters. The first name meets
  // the failing read, and the second opens the file again and goes through to the save.
  fake_dos::set_input("talvo.exe\ntalvo.exe\n" + answers().substr(exe.size() + 1));
  fake_dos::inject(first_read, fake_dos::fault::refuse, dos_error::read_fault);
  EXPECT_EQ(exit_saved, run_cfgtalvo());
  EXPECT_EQ(2u, occurrences(fake_dos::output(), banner_start));
  EXPECT_EQ(2u, fake_dos::count_of(fake_dos::op::close));  // the one that failed, and the one saved
  EXPECT_TRUE(same_bytes(after_enter_run(), *fake_dos::file(exe)));
}

TEST(dialogue, a_device_is_refused_with_its_reason_and_the_banner_again) {
  fake_dos::reset();
  fake_dos::add_device(exe);
  fake_dos::set_input(std::string(exe) + "\n\n");
  EXPECT_EQ(exit_not_saved, run_cfgtalvo());
  EXPECT_TRUE(same_bytes(banner_start, fake_dos::output().substr(0, banner_start.size())));
  EXPECT_EQ(1u, occurrences(fake_dos::output(), std::string(exe) + "\r" + banner_start));
  EXPECT_TRUE(fake_dos::errors().ends_with(": TALVO.EXE: not a regular file\n")) << fake_dos::errors();
  // The device is turned away between the open and the lock. No read may take place, and the
  // handle must have been closed again.
  EXPECT_EQ(0u, fake_dos::count_of(fake_dos::op::lock));
  EXPECT_EQ(0u, fake_dos::count_of(fake_dos::op::read));
  EXPECT_EQ(0u, fake_dos::open_handles());
}

TEST(dialogue, incompatible_or_short_block_is_left_alone) {
  auto other_version = test_executable();
  // A single changed character, the comma in place of the dot in 5.4, is enough for the block to
  // be refused.
  put_text(other_version, 15, "5,4");
  for (const auto& file : {other_version, test_executable(block_at + 300), test_executable(block_at - 1),
                           test_executable(block_at + 17)}) {
    // The files after the first are cut short: 300 bytes into the block, one byte before it
    // starts, and after 17 bytes of it. The version text starts at byte 15, so the last of these
    // holds 5 and the dot but lacks the 4.
    const auto r = run_on(file, answers());
    EXPECT_EQ(exit_not_saved, r.code);
    // The box must follow directly on the echoed name, which shows that no editor asked anything
    // although the script still holds answers for all ten.
    EXPECT_TRUE(same_bytes(std::string(exe) + "\r" + incompatible_box,
                           r.output.substr(r.output.size() - incompatible_box.size() - exe.size() - 1)));
    EXPECT_TRUE(same_bytes(file, r.file));
    EXPECT_EQ(0u, fake_dos::count_of(fake_dos::op::write));
  }
}

TEST(dialogue, failed_save_is_told_with_exit_one) {
  // At the save: a seek and a read (nobody changed it meanwhile), then a
  // seek, the write and the flush.
  const struct {
    // The index of the operation to fail within the run. Seek 2 is the third one: the first
    // belongs to loading the block, the second to the check before the save, and the third to the
    // write.
    std::size_t op;
    fake_dos::fault what;
  } cases[] = {{index_in_a_save(fake_dos::op::seek, 2), fake_dos::fault::refuse},
               {index_in_a_save(fake_dos::op::write, 0), fake_dos::fault::refuse},
               {index_in_a_save(fake_dos::op::write, 0), fake_dos::fault::short_transfer},
               {index_in_a_save(fake_dos::op::flush, 0), fake_dos::fault::refuse}};
  for (const auto& c : cases) {
    fake_dos::reset();
    fake_dos::add_file(exe, test_executable());
    fake_dos::set_input(answers());
    // Only one operation fails, so the attempt to restore the old block succeeds. That is why the
    // output ends with the plain failure message and says nothing about the old configuration.
    fake_dos::inject(c.op, c.what, dos_error::write_fault);
    EXPECT_EQ(exit_not_saved, run_cfgtalvo());
    EXPECT_TRUE(fake_dos::output().ends_with(not_saved)) << c.op;
    EXPECT_EQ(0u, occurrences(fake_dos::output(), "is saved"));
    EXPECT_TRUE(same_bytes(test_executable(), *fake_dos::file(exe))) << c.op;  // put back as it was
  }
}

// The block reached the disk, but a failed close may have lost it: never
// told as saved.
TEST(dialogue, a_failed_close_after_the_save_is_told_with_exit_one) {
  // A clean run closes the file once, as part of the save, so index 0 is the close that follows
  // the write.
  const std::size_t close = index_in_a_save(fake_dos::op::close, 0);
  fake_dos::reset();
  fake_dos::add_file(exe, test_executable());
  fake_dos::set_input(answers());
  fake_dos::inject(close, fake_dos::fault::refuse, dos_error::write_fault);
  EXPECT_EQ(exit_not_saved, run_cfgtalvo());
  EXPECT_TRUE(fake_dos::output().ends_with(not_saved));
  EXPECT_EQ(0u, occurrences(fake_dos::output(), "is saved"));
  EXPECT_TRUE(fake_dos::errors().ends_with(": TALVO.EXE: Write fault\n")) << fake_dos::errors();
}

TEST(dialogue, end_of_input_at_any_question_writes_nothing) {
  // The answers of a run that visits every kind of question, cut after each line.
  const std::vector<std::string> lines = {
      "NOSUCH", "TALVO.EXE", "x",  "7", "q", "b", "y", "c:\\p", "c", "y", "", "y", "a.b", "y",
      "2",      "1h",        "zz", "",  "n", "y", "",  "n",     "y", "x", "", "y", "9",
  };
  // Each round uses the answers gathered so far and then adds one more, so the first round has no
  // input at all and the last lacks only the final answer.
  std::string input;
  for (std::size_t cut = 0; cut < lines.size(); ++cut) {
    const auto r = run_on(test_executable(), input);
    EXPECT_EQ(exit_not_saved, r.code) << cut;
    EXPECT_TRUE(r.input_ended) << cut;
    EXPECT_TRUE(r.output.ends_with("\r\n")) << cut;
    EXPECT_EQ(0u, fake_dos::count_of(fake_dos::op::write)) << cut;
    // Many of the shorter scripts have already changed the block in memory by the time they end.
    // The file must show none of it.
    EXPECT_TRUE(same_bytes(test_executable(), r.file)) << cut;
    input += lines[cut] + "\n";
  }
  // With the final 9 added, the script reaches the end of the dialogue and saves. This proves that
  // the earlier rounds failed for want of input and not because of a bad answer.
  const auto whole = run_on(test_executable(), input);
  EXPECT_FALSE(whole.input_ended);
  EXPECT_TRUE(whole.output.ends_with(saved));
}

TEST(dialogue, end_of_input_inside_the_records_read_into_the_block) {
  slots given;
  given[2] = "y\n";
  std::string cut_in_path = answers(given);
  // The script is cut just after the yes, so the input ends while the new pathname is being read.
  // That read goes directly into the block and not through the answer buffer.
  cut_in_path.resize(cut_in_path.find("y\n") + 2);
  given[2] = "";
  given[6] = "y\n";
  std::string cut_in_command = answers(given);
  cut_in_command.resize(cut_in_command.rfind("y\n") + 2);
  for (const std::string& input : {cut_in_path, cut_in_command}) {
    const auto r = run_on(test_executable(), input);
    EXPECT_TRUE(r.input_ended);
    EXPECT_TRUE(r.output.ends_with(": \r\n") || r.output.ends_with("auto-execute\r\n\r\n")) << escaped(r.output);
    // By now the buffer holds the zero behind the path and, in the second case, the line maximum
    // in the flag byte as well. Neither may reach the file.
    EXPECT_TRUE(same_bytes(test_executable(), r.file));
  }
}

// Random blocks and random answers: whatever happens, nothing outside the
// block changes, the length stays, and any write is the one whole block.
TEST(dialogue, random_blocks_and_answers_touch_only_the_block) {
  const std::vector<std::string> words = {
      "",      "",  "",  "y", "Y",  "n",  "yes",   "x",     "*",   "a",   "p",  "Q",       "0",
      "1",     "3", "6", "7", "14", "15", "65535", "65536", "1bh", "FFH", "1G", "abc.def", "abcdefghi.txt",
      "a.b.c", ".", "12"};
  // The fixed seed gives the same sequence on every execution, so a failing round can be repeated
  // from its number.
  std::mt19937 random(20240601);
  for (int round = 0; round < 300; ++round) {
    // The file always contains the whole block of 512 bytes, followed by 0 to 699 more, so that
    // changes behind the block can be noticed too.
    const std::size_t length = block_at + 512 + random() % 700;
    auto file = test_executable(length);
    for (std::size_t i = 0; i < 512; ++i) file[block_at + i] = static_cast<std::uint8_t>(random());
    // The random fill also hits the version text. It is put back here, as otherwise nearly every
    // round would end at the version check without reaching an editor.
    put_text(file, 15, "5.4");
    const std::uint8_t odd[] = {0, 1, 2, 147, 148, 149, 200, 255};
    // Purely random bytes would rarely hit the boundaries, so half the rounds draw the path's
    // maximum and length from values on both sides of 147 and 148. The next lines do the same for
    // the clear screen count and the command length.
    if (random() % 2) put_block(file, 362, {odd[random() % 8], odd[random() % 8]});
    if (random() % 2) put_block(file, 6, {static_cast<std::uint8_t>(random() % 2 ? 255 : random() % 7)});
    if (random() % 2) put_block(file, 104, {255});

    std::string input = "TALVO.EXE\n";
    const std::size_t count = random() % 60;
    for (std::size_t i = 0; i < count; ++i) {
      // About one answer in eight is a run of up to 299 equal letters, long enough to exceed any
      // record. The rest come from the word list, where valid and refused answers are mixed.
      if (random() % 8 == 0)
        input += std::string(random() % 300, static_cast<char>('a' + random() % 26));
      else
        input += words[random() % words.size()];
      input += "\n";
    }
    const auto r = run_on(file, input);
    // This one has to be an ASSERT: the slices below use offsets taken from the original file and
    // would run past the end of a shorter one.
    ASSERT_EQ(length, r.file.size()) << round;
    EXPECT_TRUE(same_bytes(std::vector<std::uint8_t>(file.begin(), file.begin() + block_at),
                           std::vector<std::uint8_t>(r.file.begin(), r.file.begin() + block_at)))
        << round;
    EXPECT_TRUE(same_bytes(std::vector<std::uint8_t>(file.begin() + block_at + 512, file.end()),
                           std::vector<std::uint8_t>(r.file.begin() + block_at + 512, r.file.end())))
        << round;
    // The trace covers attempts as well as results, so a write of another size or a seek to
    // another place fails even if the file ends up correct.
    for (const auto& op : fake_dos::trace()) {
      if (op.kind == fake_dos::op::write) {
        EXPECT_EQ(512, op.count) << round;
      }
      if (op.kind == fake_dos::op::seek) {
        EXPECT_EQ(26892, op.count) << round;
      }
    }
    // A script may run dry or reach the save. Only the first case fixes the contents of the block,
    // which must then equal the input exactly.
    if (r.input_ended) {
      EXPECT_TRUE(same_bytes(file, r.file)) << round;
    }
  }
}

}  // namespace

// Six is the most a clear screen string holds: all six are stored, the
// byte after the sixth code is left as it was, and all six are shown.
TEST(dialogue, a_clear_screen_string_of_six_codes) {
  slots given;
  // The count and six codes follow the yes. The last code is given in hexadecimal, so 1BH is
  // expected as 27 in the block.
  given[5] = "y\n6\n1\n2\n3\n4\n5\n1BH\n";
  const auto r = run_on(test_executable(), answers(given));
  auto expected = after_enter_run();
  put_block(expected, 6, {6, 1, 2, 3, 4, 5, 27});
  EXPECT_TRUE(same_bytes(expected, r.file));

  // A second run over the saved file, with Enter for each answer, shows the string as it was read
  // back from disk and not as it stood in memory.
  const auto shown = run_on(r.file, answers({}));
  EXPECT_EQ(1u, occurrences(shown.output,
                            "\r\nCurrently the clear screen string is (decimal) -- 1 2 3 4 5 27 \r\n"
                            "                                 (hexadecimal) -- 01 02 03 04 05 1B \r\n"))
      << escaped(shown.output);
}
