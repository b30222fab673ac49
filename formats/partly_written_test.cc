/*
 * Runs part_of over a table of named states of one five-byte whole and prints the name of a case
 * that fails.
 */
#include "formats/partly_written.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(partly_written, only_zeros_and_the_whole_s_own_bytes_are_what_a_cut_run_leaves) {
  // The zero at index 3 matters: it lets a case put a 9 there, which must be refused though the
  // whole's own byte is zero.
  const std::vector<std::uint8_t> whole{1, 2, 3, 0, 5};
  const struct {
    std::string name;
    std::vector<std::uint8_t> now;
    bool left_by_the_run;
  } cases[] = {
      {"nothing written yet", {}, true},
      {"all zeros, the length reserved", {0, 0, 0, 0, 0}, true},
      {"written through", whole, true},
      {"a torn write: some bytes there, some still zero", {1, 0, 3, 0, 0}, true},
      {"cut short", {1, 2}, true},
      {"a byte the run never writes", {1, 2, 4, 0, 5}, false},
      {"a byte where the whole keeps a zero", {1, 2, 3, 9, 5}, false},
      {"longer than the whole", {1, 2, 3, 0, 5, 0}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.left_by_the_run, part_of(c.now, whole)) << c.name;
}
