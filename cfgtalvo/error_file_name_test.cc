#include "cfgtalvo/error_file_name.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/support/byte_compare.h"

using namespace cfgtalvo;

namespace {

TEST(pack_error_file_name, directory_entry_form) {
  const struct {
    std::string_view typed;
    std::string_view packed;
  } cases[] = {
      {"abc.def", "ABC     DEF"},
      {"abc", "ABC        "},
      {".txt", "        TXT"},
      {"abc.", "ABC        "},
      {"abcdefgh.txt", "ABCDEFGHTXT"},
      {"abcdefghij", "ABCDEFGH   "},
      {"abcdefghi.txt", "ABCDEFGH   "},
      {"a.text", "A       TEX"},
      {"x y.z!", "X Y     Z! "},
      // A second dot ends the extension; a dot after three extension
      // characters is past what is taken.
      {"a.b.c", "A       B  "},
      {"a..c", "A          "},
      {"abc.de.f", "ABC     DE "},
      {"abc.def.g", "ABC     DEF"},
      {"abcdefgh..x", "ABCDEFGH   "},
      {"~$1-;", "~$1-;      "},
  };
  for (const auto& c : cases) {
    // The field sits in a larger buffer whose other bytes must stay as they are.
    std::array<std::uint8_t, 15> around{};
    around.fill('#');
    const auto answer = as_bytes(c.typed);
    pack_error_file_name(answer, std::span(around).subspan<2, 11>());
    EXPECT_TRUE(same_bytes("##" + std::string(c.packed) + "##", std::string(around.begin(), around.end()))) << c.typed;
  }
}

}  // namespace
