/*
 * Runs LIBINIT's dialogue on a fake DOS and compares the transcript, the files left, the exit code
 * and, where order matters, the operations made. The fake's state is global and shared, so each
 * test resets it, plants files or faults, and only then runs with scripted input. A fault is aimed
 * by its place in the run's sequence of operations, which index_in_a_creation learns from a clean
 * run beforehand. That helper resets the fake too, so it has to be called before a test plants
 * anything of its own.
 */
#include "libinit/libinit_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dos/fake/fake_dos.h"
#include "tests/fixtures/expected_library.h"
#include "tests/fixtures/libinit_transcript.h"
#include "tests/support/byte_compare.h"

using namespace libinit;

namespace {

using fake_dos::fault;
using fake_dos::op;

// Runs LIBINIT on the fake with `input`; gives the exit code.
int run_with(const std::string& input) {
  // The whole script goes in at once; a run that asks for more than it holds meets end of input
  // and ends with code 1.
  fake_dos::set_input(input);
  return run_libinit();
}

// Where the n-th operation of `kind` falls in a run that creates ROUTINES.DAT.
std::size_t index_in_a_creation(op kind, std::size_t n = 0) {
  // The fake still holds this run's trace afterwards, so a caller may read its operation count,
  // and has to reset before its own run. For example, op::seek with n = 1 gives 4: the existence
  // test is 0, the creation 1, the first block's seek and write 2 and 3.
  fake_dos::reset();
  run_with("y\n\n");
  return fake_dos::nth(kind, n).value();
}

std::vector<std::pair<op, std::int64_t>> operations() {
  // For a seek the count is the offset sought and for a write its length, so comparing the list
  // checks where each block went as well as the order.
  std::vector<std::pair<op, std::int64_t>> out;
  for (const auto& r : fake_dos::trace()) out.emplace_back(r.kind, r.count);
  return out;
}

}  // namespace

TEST(libinit_run, creates_the_default_library_with_a_seek_before_every_block_then_flushes) {
  fake_dos::reset();
  EXPECT_EQ(0, run_with("y\n\n"));
  EXPECT_TRUE(same_bytes(fixtures::libinit_transcript::up_to_path("") + fixtures::libinit_transcript::created +
                             fixtures::libinit_transcript::closing,
                         fake_dos::output()));
  // An ASSERT, because the next line dereferences the result, which must not be empty.
  ASSERT_TRUE(fake_dos::file("ROUTINES.DAT"));
  EXPECT_TRUE(same_bytes(fixtures::expected_library::library(), *fake_dos::file("ROUTINES.DAT")));
  // Built with no name, which it gets once its data is on disk.
  const std::vector<std::pair<op, std::int64_t>> expected{
      {op::open, 0},    {op::create_unnamed, 0}, {op::seek, 0},           {op::write, 1024},
      {op::seek, 1024}, {op::write, 1024},       {op::seek, 2048},        {op::write, 1024},
      {op::flush, 0},   {op::name_file, 0},      {op::flush_directory, 0}};
  // The directory's flush has to come after the naming, since the new entry is what it puts on
  // disk. These eleven operations, numbered 0 to 10, are the places the fault tests aim at.
  EXPECT_EQ(expected, operations());
}

TEST(libinit_run, only_a_first_character_y_goes_on_and_end_of_input_creates_nothing) {
  struct row {
    std::string input;
    bool goes_on;
  };
  const std::vector<row> rows{
      {"y\n", true},   {"Y\n", true},  {"yes\n", true}, {"Yx\n", true}, {"\n", false}, {"n\n", false},
      {"no\n", false}, {"1\n", false}, {" y\n", false}, {"", false},  // end of input at the first question
  };
  for (const row& r : rows) {
    SCOPED_TRACE(escaped(r.input));
    fake_dos::reset();
    // Code 1 cannot tell the rows apart, so the transcript does: the path question appears only
    // when the first answer went on.
    EXPECT_EQ(1, run_with(r.input));
    // Those that go on meet end of input at the path question.
    const std::string echo = r.input.empty() ? "" : r.input.substr(0, r.input.size() - 1) + "\r";
    // The echo is the typed line with its newline shown as a carriage return, so "yes\n" gives
    // "yes\r". With no input at all there is no echo, yet the closing message still comes.
    const std::string expected = fixtures::libinit_transcript::banner + fixtures::libinit_transcript::yes_no_question +
                                 echo + (r.goes_on ? fixtures::libinit_transcript::path_question : "") +
                                 fixtures::libinit_transcript::closing;
    EXPECT_TRUE(same_bytes(expected, fake_dos::output()));
    EXPECT_EQ(0u, fake_dos::operation_count());
  }
}

TEST(libinit_run, answers_hold_at_most_9_and_79_characters) {
  // Typed at a terminal, the characters past the field are refused (the
  // bell) and the answer goes on.
  fake_dos::reset();
  fake_dos::set_terminal(true);
  // Of the twelve y's nine are kept; of the 85 a's 79 are kept and the other six ring once each,
  // hence six bells before the carriage return.
  EXPECT_EQ(0, run_with("yyyyyyyyyyyy\r" + std::string(85, 'a') + "\r"));
  EXPECT_TRUE(fake_dos::output().ends_with(fixtures::libinit_transcript::path_question + std::string(79, 'a') +
                                           std::string(6, '\a') + "\r" + fixtures::libinit_transcript::created +
                                           fixtures::libinit_transcript::closing));
  ASSERT_TRUE(fake_dos::file(std::string(79, 'A')));
  EXPECT_TRUE(same_bytes(fixtures::expected_library::library(), *fake_dos::file(std::string(79, 'A'))));

  // From a script, such an answer ends the run: a cut path would name
  // another file than the one meant.
  struct row {
    std::string input;
    std::string shown;  // after the banner
    int limit;
  };
  // The tenth y and the eightieth a are one past the field. The echo stops at the last character
  // that fits, with no carriage return, and the closing message follows directly.
  const row rows[] = {
      {std::string(10, 'y') + "\n", fixtures::libinit_transcript::yes_no_question + std::string(9, 'y'), 9},
      {"y\n" + std::string(80, 'a') + "\n",
       fixtures::libinit_transcript::yes_no_question + "y\r" + fixtures::libinit_transcript::path_question +
           std::string(79, 'a'),
       79},
  };
  for (const row& r : rows) {
    fake_dos::reset();
    EXPECT_EQ(1, run_with(r.input));
    EXPECT_TRUE(same_bytes(fixtures::libinit_transcript::banner + r.shown + fixtures::libinit_transcript::closing,
                           fake_dos::output()));
    // The answer is refused before any file operation, so not even the existence test is made for
    // a cut path.
    EXPECT_EQ(0u, fake_dos::operation_count());
    EXPECT_TRUE(fake_dos::errors().ends_with("answer longer than the " + std::to_string(r.limit) +
                                             " characters this question takes\n"));
  }
  fake_dos::reset();
  // Answers of exactly 9 and 79 characters pass: a full field is no error, only a further
  // character is.
  EXPECT_EQ(0, run_with(std::string(9, 'y') + "\n" + std::string(79, 'a') + "\n"));
  EXPECT_TRUE(fake_dos::file(std::string(79, 'A')));
}

TEST(libinit_run, a_typed_zero_byte_ends_the_path) {
  fake_dos::reset();
  // The length of 12 keeps the zero byte and what follows it in the string; built from the bare
  // literal, it would stop at the zero. The x after the zero must not reach the file's name.
  EXPECT_EQ(0, run_with(std::string("y\nlib.dat\0x\n", 12)));
  ASSERT_TRUE(fake_dos::file("LIB.DAT"));
  // Three blocks of 1024 bytes.
  EXPECT_EQ(3072u, fake_dos::file("LIB.DAT")->size());
}

TEST(libinit_run, refused_paths_say_why_and_write_nothing) {
  const std::vector<std::uint8_t> old_bytes{1, 2, 3};
  // Both places, 0 and 1, are found before the loop, because finding them runs a creation on the
  // same fake. The rows then capture the numbers by value.
  const std::size_t existence_test = index_in_a_creation(op::open);
  const std::size_t creation = index_in_a_creation(op::create_unnamed);
  struct row {
    const char* name;
    std::function<void()> setup;
    std::string path;
    std::string reply;
    bool asks_again;
  };
  // One error gets different replies by where it strikes: too_many_open_files at the existence
  // test ends the run at once, while at the creation it is reported as an invalid path and the
  // question comes again. The zoo.dat row differs from its answer in case and still counts as
  // existing.
  const std::vector<row> rows{
      {"existing file", [&] { fake_dos::add_file("LIB.DAT", old_bytes); }, "lib.dat",
       fixtures::libinit_transcript::file_exists, true},
      {"existing file, z", [&] { fake_dos::add_file("zoo.dat", old_bytes); }, "ZOO.DAT",
       fixtures::libinit_transcript::file_exists, true},
      {"directory", [] { fake_dos::add_directory("LIB.DAT"); }, "lib.dat", fixtures::libinit_transcript::access_denied,
       true},
      {"read-only file", [&] { fake_dos::add_file("LIB.DAT", old_bytes, true); }, "lib.dat",
       fixtures::libinit_transcript::access_denied, true},
      {"missing directory", [] {}, "nodir/lib.dat", fixtures::libinit_transcript::invalid_path, true},
      {"too many open files", [=] { fake_dos::inject(existence_test, fault::refuse, dos_error::too_many_open_files); },
       "lib.dat", fixtures::libinit_transcript::too_many_files, false},
      // A file of that name appears between the existence test and the creation.
      {"name taken after the test", [=] { fake_dos::inject(creation, fault::refuse, dos_error::file_exists); },
       "lib.dat", fixtures::libinit_transcript::file_exists, true},
      {"creation refused", [=] { fake_dos::inject(creation, fault::refuse, dos_error::too_many_open_files); },
       "lib.dat", fixtures::libinit_transcript::invalid_path, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    fake_dos::reset();
    // Has to follow the reset, which would wipe the planted file or fault.
    r.setup();
    // The last n answers the question when it is asked again; where the run ends at once it stays
    // unread. Both ways end with code 1.
    EXPECT_EQ(1, run_with("y\n" + r.path + "\nn\n"));
    const std::string expected = fixtures::libinit_transcript::up_to_path(r.path) + r.reply +
                                 (r.asks_again ? fixtures::libinit_transcript::yes_no_question + "n\r" : "") +
                                 fixtures::libinit_transcript::closing;
    EXPECT_TRUE(same_bytes(expected, fake_dos::output()));
    // Writes are counted rather than all operations, since a refused path has already cost an
    // existence test and perhaps a try at the creation.
    EXPECT_EQ(0u, fake_dos::count_of(op::write));
    // Applies only to rows that have a file of this name; the others leave nothing to compare.
    if (const auto left = fake_dos::file("LIB.DAT")) {
      EXPECT_TRUE(same_bytes(old_bytes, *left));
    }
  }
}

TEST(libinit_run, an_empty_path_in_a_later_pass_is_still_the_default_name) {
  fake_dos::reset();
  const std::vector<std::uint8_t> old_bytes{9, 9};
  fake_dos::add_file("OTHER_LIBRARY.DAT", old_bytes);
  // The first pass meets the existing file, y goes on, and the second path is empty. Had the
  // earlier path lingered, the second pass would refuse OTHER_LIBRARY.DAT again instead of
  // creating ROUTINES.DAT.
  EXPECT_EQ(0, run_with("y\nother_library.dat\ny\n\n"));
  const std::string expected =
      fixtures::libinit_transcript::up_to_path("other_library.dat") + fixtures::libinit_transcript::file_exists +
      fixtures::libinit_transcript::yes_no_question + "y\r" + fixtures::libinit_transcript::path_question + "\r" +
      fixtures::libinit_transcript::created + fixtures::libinit_transcript::closing;
  EXPECT_TRUE(same_bytes(expected, fake_dos::output()));
  ASSERT_TRUE(fake_dos::file("ROUTINES.DAT"));
  EXPECT_TRUE(same_bytes(fixtures::expected_library::library(), *fake_dos::file("ROUTINES.DAT")));
  EXPECT_TRUE(same_bytes(old_bytes, *fake_dos::file("OTHER_LIBRARY.DAT")));
}

TEST(libinit_run, a_failing_block_write_or_flush_ends_the_run_and_leaves_nothing) {
  // Operations: the existence test, the creation, a seek and a write per
  // block, the file's flush, its naming, its directory's flush.
  const std::size_t seek_0 = index_in_a_creation(op::seek, 0);
  const std::size_t seek_2 = index_in_a_creation(op::seek, 2);
  const std::size_t write_0 = index_in_a_creation(op::write, 0);
  const std::size_t write_1 = index_in_a_creation(op::write, 1);
  const std::size_t flush = index_in_a_creation(op::flush);
  const std::size_t naming = index_in_a_creation(op::name_file);
  const std::size_t directory_flush = index_in_a_creation(op::flush_directory);
  struct row {
    const char* name;
    std::function<void()> setup;
    std::string message;
    std::size_t operations;
  };
  // For the seeks and writes the count is the failing operation's index plus one, as nothing
  // follows it: block 2's seek is operation 6, so 7. The limit of 2500 bytes lets blocks 0 and 1
  // through, 2048 bytes together, and stops the third write, operation 7, so 8.
  const std::vector<row> rows{
      {"seek of block 0 refused", [=] { fake_dos::inject(seek_0, fault::refuse); },
       fixtures::libinit_transcript::seek_error, 3},
      {"seek of block 2 refused", [=] { fake_dos::inject(seek_2, fault::refuse); },
       fixtures::libinit_transcript::seek_error, 7},
      {"write of block 1 refused", [=] { fake_dos::inject(write_1, fault::refuse, dos_error::write_fault); },
       fixtures::libinit_transcript::write_refused, 6},
      {"write of block 0 short", [=] { fake_dos::inject(write_0, fault::short_transfer); },
       fixtures::libinit_transcript::disk_full, 4},
      {"disk full in block 2", [] { fake_dos::set_disk_limit(2500); }, fixtures::libinit_transcript::disk_full, 8},
      {"file flush refused", [=] { fake_dos::inject(flush, fault::refuse, dos_error::write_fault); },
       fixtures::libinit_transcript::write_refused, 10},
      {"naming refused", [=] { fake_dos::inject(naming, fault::refuse, dos_error::access_denied); },
       fixtures::libinit_transcript::write_refused, 11},
      {"directory flush refused", [=] { fake_dos::inject(directory_flush, fault::refuse, dos_error::write_fault); },
       fixtures::libinit_transcript::write_refused, 13},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    fake_dos::reset();
    r.setup();
    EXPECT_EQ(1, run_with("y\n\n"));
    // The created message is printed before the blocks are written, so it stands in a failed run's
    // transcript too, with the reason after it.
    EXPECT_TRUE(same_bytes(fixtures::libinit_transcript::up_to_path("") + fixtures::libinit_transcript::created +
                               r.message + fixtures::libinit_transcript::closing,
                           fake_dos::output()));
    // The last row asks most here: the file already has its name when the directory's flush fails,
    // so the run has to take it away again.
    EXPECT_FALSE(fake_dos::file("ROUTINES.DAT"));
    EXPECT_EQ(r.operations, fake_dos::operation_count());
    EXPECT_FALSE(fake_dos::errors().empty());
  }
}

TEST(libinit_run, a_name_taken_while_the_library_was_written_is_left_alone_and_asked_again) {
  const std::size_t naming = index_in_a_creation(op::name_file);
  fake_dos::reset();
  // The refusal alone stands for a file that appeared in the meantime; none is planted, which is
  // why none is found below.
  fake_dos::inject(naming, fault::refuse, dos_error::file_exists);
  EXPECT_EQ(1, run_with("y\n\nn\n"));
  EXPECT_TRUE(same_bytes(fixtures::libinit_transcript::up_to_path("") + fixtures::libinit_transcript::created +
                             fixtures::libinit_transcript::file_exists + fixtures::libinit_transcript::yes_no_question +
                             "n\r" + fixtures::libinit_transcript::closing,
                         fake_dos::output()));
  EXPECT_FALSE(fake_dos::file("ROUTINES.DAT"));
  // The nameless file must not stay open once its naming has failed.
  EXPECT_EQ(0u, fake_dos::open_handles());
}

// A break while the library is made: nothing of it is left, unless it
// came after the naming, and then the run ends as it would have.
TEST(libinit_run, a_break_while_the_library_is_made_leaves_none_or_all_of_it) {
  const std::size_t first = index_in_a_creation(op::create_unnamed);
  const std::size_t naming = index_in_a_creation(op::name_file);
  // Reads the count of the run made by the line above, so it has to stay between that call and the
  // next reset. With the creation at 1 and the naming at 9, last is 11 and k goes from 2 to 10.
  const std::size_t last = fake_dos::operation_count();
  for (std::size_t k = first + 1; k < last; ++k) {
    SCOPED_TRACE(k);
    fake_dos::reset();
    fake_dos::inject(k, fault::interrupt);
    // The run ends by this exception even when the library was made, so there is no exit code to
    // compare.
    EXPECT_THROW(run_with("y\n\n"), fake_dos::ended_by_break);
    const auto made = fake_dos::file("ROUTINES.DAT");
    // Breaks at 2 to 8 leave no file; at 9, the naming itself, and at 10 the file is there.
    EXPECT_EQ(k >= naming, made.has_value());
    if (made) {
      EXPECT_TRUE(same_bytes(fixtures::expected_library::library(), *made));
      EXPECT_TRUE(fake_dos::output().ends_with(fixtures::libinit_transcript::closing));
    }
  }
}

// Where no file can be made without a name (FAT), the library is made under
// its name while its record marks it unfinished. A later run removes a
// library so marked, that no run holds, when it is a part of a new one;
// anything else is left, and the path is taken as before.
TEST(libinit_run, a_library_left_unfinished_in_place_is_made_anew_and_nothing_else_is_touched) {
  const std::vector<std::uint8_t> whole = fixtures::expected_library::library();
  const std::vector<std::uint8_t> part(whole.begin(), whole.begin() + 1024);
  // One changed byte in the first block is enough to make the file no part of a new library.
  std::vector<std::uint8_t> other = whole;
  other[5] = 7;
  fake_dos::reset();
  // Needed after each reset, which brings back the default of supporting nameless files.
  fake_dos::set_unnamed_files_supported(false);
  ASSERT_EQ(0, run_with("y\n\n"));
  const std::optional<std::vector<std::uint8_t>> no_record = fake_dos::file(".ROUTINES.DAT.unfinished");
  EXPECT_FALSE(no_record);
  // The record as the run makes it, taken from a run killed before its
  // second block.
  fake_dos::reset();
  fake_dos::set_unnamed_files_supported(false);
  run_with("y\n\n");
  // A run that builds in place has its own sequence of operations, so the place to kill comes from
  // a full run of that kind. index_in_a_creation would not do: its reset turns nameless files on
  // again.
  const std::size_t kill_at = fake_dos::nth(op::seek, 1).value();
  fake_dos::reset();
  fake_dos::set_unnamed_files_supported(false);
  fake_dos::inject(kill_at, fault::kill);
  EXPECT_THROW(run_with("y\n\n"), fake_dos::killed);
  // Kept as plain bytes, so the cases below can plant a real record without knowing its form.
  const std::vector<std::uint8_t> record = fake_dos::file(".ROUTINES.DAT.unfinished").value();
  EXPECT_EQ(part, fake_dos::file("ROUTINES.DAT"));
  struct left_case {
    const char* name;
    std::vector<std::uint8_t> library;
    bool held;
    bool made_anew;
  };
  // A whole library counts as unfinished while its record stands beside it: a run can be killed
  // after the last write but before the record is removed. The held case has the same bytes as the
  // first, so the lock alone decides it.
  const left_case cases[] = {
      {"a part of a library", part, false, true},
      {"a whole library", whole, false, true},
      {"another file", other, false, false},
      {"a part that a run is still making", part, true, false},
  };
  for (const left_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Nameless files are supported in these runs, so the removal is shown to depend on the record
    // found and not on how the new library gets made.
    fake_dos::reset();
    fake_dos::add_file("ROUTINES.DAT", c.library);
    fake_dos::add_file(".ROUTINES.DAT.unfinished", record);
    if (c.held) fake_dos::hold_lock(".ROUTINES.DAT.unfinished");
    const int code = run_with("y\n\n");
    if (c.made_anew) {
      EXPECT_EQ(0, code);
      EXPECT_TRUE(same_bytes(fixtures::libinit_transcript::up_to_path("") + fixtures::libinit_transcript::created +
                                 fixtures::libinit_transcript::closing,
                             fake_dos::output()));
      EXPECT_EQ(whole, fake_dos::file("ROUTINES.DAT"));
      EXPECT_FALSE(fake_dos::file(".ROUTINES.DAT.unfinished"));
      EXPECT_TRUE(fake_dos::errors().ends_with(": ROUTINES.DAT: removed the unfinished library a killed run left\n"))
          << fake_dos::errors();
    } else {
      // Only the start is compared, because the question is asked again and meets end of input,
      // which adds more output.
      EXPECT_TRUE(fake_dos::output().starts_with(fixtures::libinit_transcript::up_to_path("") +
                                                 fixtures::libinit_transcript::file_exists));
      EXPECT_EQ(c.library, fake_dos::file("ROUTINES.DAT"));
      EXPECT_EQ(record, fake_dos::file(".ROUTINES.DAT.unfinished"));
    }
  }
}
