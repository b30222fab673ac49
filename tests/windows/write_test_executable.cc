// Writes cfgtalvo's stand-in interpreter executable, for dialogues run on
// both builds: write_test_executable NAME [LENGTH].
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/fixtures/test_executable.h"

using fixtures::executable::test_executable;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::vector<std::uint8_t> bytes =
      argc > 2 ? test_executable(std::strtoul(argv[2], nullptr, 10)) : test_executable();
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}
