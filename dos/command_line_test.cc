/*
 * Checks the scanner, the taking of values, the usage error and the help and version answers, with
 * literal command lines in place of argv. The scanning tests need only a command_line_scan; those
 * that check printed text first reset the fake and call dos_start_up, because the messages begin
 * with the name given there.
 */
#include "dos/command_line.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "dos/fake/fake_dos.h"
#include "dos/process.h"

namespace {

// Each scanned argument as "-n", "--set=X" (joined) or "operand:X".
std::vector<std::string> scan_all(std::span<const std::string_view> arguments) {
  command_line_scan scan{arguments};
  std::vector<std::string> seen;
  while (const auto a = scan_next(scan)) {
    if (!a->is_option) {
      seen.push_back("operand:" + std::string(a->name));
    } else {
      // Written with '=' for short options too, so "-CDIR" shows as "-C=DIR" and the split can be
      // seen.
      seen.push_back(std::string(a->name) + (a->joined ? "=" + std::string(*a->joined) : ""));
    }
  }
  return seen;
}

}  // namespace

TEST(command_line, scans_options_joined_values_and_operands) {
  const std::array<std::string_view, 9> line{"--set=a=b", "-CDIR", "-n", "-", "x", "--", "--json", "-n", ""};
  const std::vector<std::string> expected{"--set=a=b", "-C=DIR",         "-n",         "operand:-",
                                          "operand:x", "operand:--json", "operand:-n", "operand:"};
  EXPECT_EQ(expected, scan_all(line));
}

TEST(command_line, a_value_is_joined_or_the_next_argument_whatever_it_looks_like) {
  // The first "-C" takes "--help" as its value, moving the cursor to 2; scanning the second "-C"
  // moves it to 3, the end, so nothing is left to take.
  const std::array<std::string_view, 3> line{"-C", "--help", "-C"};
  command_line_scan scan{line};
  const auto first = scan_next(scan);
  ASSERT_TRUE(first);
  EXPECT_EQ("--help", take_value(scan, *first).value_or("(none)"));
  const auto second = scan_next(scan);
  ASSERT_TRUE(second);
  EXPECT_FALSE(take_value(scan, *second));
}

TEST(command_line, usage_errors_and_the_version_have_one_form) {
  fake_dos::reset();
  dos_start_up("dbmake");
  EXPECT_EQ(2, dos_usage_error("--maps=0", "must be 1 to 4096"));
  EXPECT_EQ("dbmake: --maps=0: must be 1 to 4096; try 'dbmake --help'\n", fake_dos::errors());
  // TALVO_VERSION is pasted in at compile time, so this file must be built with the same value as
  // command_line.cc.
  EXPECT_EQ("dbmake (TALVO file utilities) " TALVO_VERSION "\n", version_line());
}

TEST(command_line, help_and_version_answer_wherever_they_come_and_take_no_value) {
  fake_dos::reset();
  dos_start_up("libinit");
  const std::array<std::string_view, 5> line{"x", "-xyz", "--frob=1", "-V", "--help=me"};
  command_line_scan scan{line};
  std::vector<std::string> typed;
  std::vector<std::optional<int>> answered;
  // Goes on past an answer, where a program would end, so one line covers both statuses: 0 for
  // "-V" and 2 for "--help=me".
  while (const auto a = scan_next(scan)) {
    typed.push_back(as_typed(*a));
    answered.push_back(answer_help_or_version(*a, "usage\n"));
  }
  EXPECT_EQ((std::vector<std::string>{"x", "-xyz", "--frob=1", "-V", "--help=me"}), typed);
  EXPECT_EQ((std::vector<std::optional<int>>{std::nullopt, std::nullopt, std::nullopt, 0, 2}), answered);
  EXPECT_EQ("libinit (TALVO file utilities) " TALVO_VERSION "\n", fake_dos::output());
  EXPECT_EQ("libinit: --help: takes no value; try 'libinit --help'\n", fake_dos::errors());
  const scanned_argument n{true, "-n", std::nullopt};
  EXPECT_TRUE(option_is(n, "--dry-run", "-n"));
  // The short name defaults to empty, which option_is never matches.
  EXPECT_FALSE(option_is(n, "--dry-run"));
  EXPECT_FALSE(option_is(scanned_argument{false, "-n", std::nullopt}, "--dry-run", "-n"));  // an operand after --
}
