#include "libinit/answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/console.h"

using namespace libinit;

namespace {

// A console input record as a read leaves it, with `typed` and its
// carriage return, folded.
std::vector<std::uint8_t> answered(const std::string& typed) {
  std::vector<std::uint8_t> record(line_record_text + typed.size() + 1);
  record[line_record_max] = static_cast<std::uint8_t>(typed.size() + 1);
  record[line_record_count] = static_cast<std::uint8_t>(typed.size());
  std::copy(typed.begin(), typed.end(), record.begin() + line_record_text);
  record.back() = carriage_return;
  fold_answer(record);
  return record;
}

}  // namespace

TEST(libinit_answers, yes_is_a_y_of_either_case_first) {
  struct yes_case {
    std::string typed;
    bool yes;
  };
  for (const yes_case& c : std::vector<yes_case>{
           {"y", true}, {"Y", true}, {"yes", true}, {"n", false}, {"", false}, {" y", false}, {"ny", false}})
    EXPECT_EQ(c.yes, answer_is_yes(answered(c.typed))) << '"' << c.typed << '"';
}

TEST(libinit_answers, a_path_is_folded_and_ends_at_a_zero_byte) {
  EXPECT_EQ("ROUTINES.DAT", answered_path(answered("")));
  EXPECT_EQ("C:\\LIB\\MY.DAT", answered_path(answered("c:\\lib\\my.dat")));
  EXPECT_EQ("A", answered_path(answered(std::string("a\0b", 3))));
  // The fold puts its zero where the carriage return was.
  EXPECT_EQ(0, answered("ab").back());
}
