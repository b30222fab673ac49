// The largest database the layout holds, 4096 maps (2 GiB), made and
// grown by the real dbmake and checked by talvoinfo: a 32-bit file offset
// gives way past 2 GiB, so this runs on every architecture the suite does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/fixtures/dbmake_transcript.h"
#include "tests/fixtures/expected_database.h"
#include "tests/support/byte_compare.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

using namespace fixtures::dbmake_transcript;
using fixtures::expected_database::block;
using fixtures::expected_database::group;

constexpr off_t largest = 4096LL * group;  // 2 GiB, one past a signed 32-bit offset

// Whether the scratch space can reserve the whole file without writing it,
// as dbmake does; written out as zeros it would take seconds, not a blink.
bool reserves_largest(const scratch_dir& dir) {
  const std::string probe = dir / "probe";
  const int fd = open(probe.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  const bool reserved = fallocate(fd, 0, 0, largest) == 0;
  close(fd);
  unlink(probe.c_str());
  return reserved;
}

std::vector<std::uint8_t> block_at(const std::string& path, off_t number) {
  std::vector<std::uint8_t> bytes(block);
  const int fd = open(path.c_str(), O_RDONLY);
  const ssize_t n = fd < 0 ? -1 : pread(fd, bytes.data(), bytes.size(), number * static_cast<off_t>(block));
  if (fd >= 0) close(fd);
  bytes.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return bytes;
}

std::vector<std::uint8_t> map_block(std::uint16_t free_count) {
  std::vector<std::uint8_t> bytes(block);
  fixtures::expected_database::map_block_at(bytes, 0, free_count);
  return bytes;
}

off_t length_of(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

}  // namespace

TEST(largest_database, is_made_grown_to_4096_maps_refuses_more_and_is_sound) {
  scratch_dir dir;
  if (!reserves_largest(dir)) GTEST_SKIP() << dir.path << " cannot reserve 2 GiB without writing it";
  const std::string database = dir / "database.dat";

  const program_run made = run_program("dbmake", "4095\n", in(dir));
  EXPECT_EQ(0, made.exit_code) << made.errors;
  EXPECT_TRUE(same_bytes(new_start + writing_directory + created, made.output));
  // The file then ends at 2 GiB, whose length a 32-bit off_t cannot hold.
  const program_run grown = run_program("dbmake", "1\n", in(dir));
  EXPECT_EQ(0, grown.exit_code) << grown.errors;
  EXPECT_TRUE(same_bytes(expansion_start(4095 * 512) + expanded, grown.output));
  ASSERT_EQ(largest, length_of(database));

  const program_run refused = run_program("dbmake", "1\n", in(dir));
  EXPECT_EQ(1, refused.exit_code);
  // Full: told before the count is asked for.
  EXPECT_TRUE(same_bytes(title + exists(2097152) + database_full, refused.output));
  EXPECT_EQ("dbmake: database.dat: full: it holds 2097152 blocks of the 2097152 that 32-bit positions reach\n",
            refused.errors);
  EXPECT_EQ(largest, length_of(database));
  // By options the count decides: the full database is as long as
  // --maps 4096 asks, and no map more fits.
  run_options by_options = in(dir);
  by_options.arguments = {"--maps", "4096"};
  const program_run already = run_program("dbmake", "", by_options);
  EXPECT_EQ(0, already.exit_code) << already.errors;
  EXPECT_EQ("database.dat: already 4096 maps; nothing changed\n", already.output);
  by_options.arguments = {"--add", "1"};
  const program_run one_more = run_program("dbmake", "", by_options);
  EXPECT_EQ(1, one_more.exit_code);
  EXPECT_EQ("", one_more.output);
  EXPECT_EQ("dbmake: database.dat: no more than 0 maps will fit in the file\n", one_more.errors);
  EXPECT_EQ(largest, length_of(database));

  std::vector<std::uint8_t> first = map_block(510);
  first[1] = 2;  // the global directory's entry
  first[1023] = 4096 >> 8;
  EXPECT_TRUE(same_bytes(first, block_at(database, 0)));
  for (const off_t number : {4094 * 512, 4095 * 512})
    EXPECT_TRUE(same_bytes(map_block(511), block_at(database, number)));
  EXPECT_TRUE(same_bytes(std::vector<std::uint8_t>(block), block_at(database, largest / block - 1)));

  run_options options = in(dir);
  options.arguments = {"database.dat"};
  const program_run info = run_program("talvoinfo", "", options);
  EXPECT_EQ(0, info.exit_code) << info.errors;
  EXPECT_EQ("", info.errors);
  for (const std::string line :
       {"  length: 2147483648 bytes", "  blocks: 2097152", "  map count: 4096", "  groups: 4096",
        "    map block 2096640: free count 511", "  blocks in use: 4097", "  problems: none", "  sound: yes"})
    EXPECT_NE(std::string::npos, info.output.find("\n" + line + "\n")) << line << "\n" << info.output;
}
