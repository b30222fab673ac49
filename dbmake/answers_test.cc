#include "dbmake/answers.h"

#include <gtest/gtest.h>

#include <string>

using namespace dbmake;

TEST(parse_count, reads_the_answers_the_operator_may_give) {
  struct answer_case {
    std::string answer;
    std::int32_t count;
  };
  const answer_case cases[] = {
      {"3", 3},
      {"   3", 3},
      {"003", 3},
      {"007", 7},
      {"4096", 4096},
      {"-3", -3},  // negative: the run ends
      {"3 ", 0},   // anything after the digits spoils the whole answer
      {"3x", 0},
      {"+3", 0},
      {"3.0", 0},
      {"\t3", 0},  // only spaces are skipped
      {"-", 0},
      {"   ", 0},
      {"", 0},
      {" -3", -3},
      {"- 3", 0},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},  // would wrap to a negative number: too many instead
      {"4294967299", 2147483647},  // would wrap to 3
      {"99999999999999999999999", 2147483647},
      {"00000000000000000000012", 12},
      {"-2147483649", -2147483647},
  };
  for (const answer_case& c : cases) EXPECT_EQ(c.count, parse_count(c.answer)) << '"' << c.answer << '"';
}
