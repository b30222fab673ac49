// The real dbmake killed at seeded random moments while it creates or grows
// a large database: SIGKILL, after which the next run must find the file
// exactly as before or exactly as after; and the breaks it holds back
// (SIGTERM, SIGINT, SIGHUP), after which it must have put the file back
// itself before ending by the signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/fixtures/expected_database.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

using bytes = std::vector<std::uint8_t>;
constexpr std::size_t maps = 1024;  // 512 MiB
constexpr std::size_t blocks_per_group = 512;

enum class state { before, after, neither };

const char* name_of(state s) { return s == state::before ? "before" : s == state::after ? "after" : "neither"; }

// The block a grown file holds at `n`: an old block, or one the run laid.
std::array<std::uint8_t, fixtures::expected_database::block> expected_block(const bytes& old, std::size_t n) {
  static const bytes two = fixtures::expected_database::new_database(2);
  std::array<std::uint8_t, fixtures::expected_database::block> block{};
  const std::size_t old_blocks = old.size() / fixtures::expected_database::block;
  const auto copy_of = [&](const bytes& from, std::size_t at) {
    std::memcpy(block.data(), from.data() + at * fixtures::expected_database::block,
                fixtures::expected_database::block);
  };
  if (n < old_blocks) {
    copy_of(old, n);
  } else if (old_blocks == 0 && n < 2) {
    copy_of(two, n);
  } else if ((n - old_blocks) % blocks_per_group == 0) {
    copy_of(two, blocks_per_group);
  }
  if (n == 0) {
    const unsigned count = (old_blocks == 0 ? 0 : (old[1022] | (old[1023] << 8))) + maps;
    block[1022] = static_cast<std::uint8_t>(count & 0xFF);
    block[1023] = static_cast<std::uint8_t>((count >> 8) & 0xFF);
  }
  return block;
}

// Reads the file through, a large chunk at a time, against both images.
state found(const std::string& path, const std::optional<bytes>& before) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return before ? state::neither : state::before;
  const auto size = static_cast<std::size_t>(st.st_size);
  const bytes old = before.value_or(bytes{});
  if (before && size == old.size()) {
    const auto now = read_file(path);
    return now == before ? state::before : state::neither;
  }
  if (size != old.size() + maps * fixtures::expected_database::group) return state::neither;
  const int fd = open(path.c_str(), O_RDONLY);
  std::vector<std::uint8_t> chunk(4 << 20);
  state result = state::after;
  for (std::size_t at = 0; at < size && result == state::after; at += chunk.size()) {
    const std::size_t length = std::min(chunk.size(), size - at);
    if (pread(fd, chunk.data(), length, static_cast<off_t>(at)) != static_cast<ssize_t>(length))
      result = state::neither;
    for (std::size_t b = 0; b < length / fixtures::expected_database::block && result == state::after; ++b) {
      const auto want = expected_block(old, at / fixtures::expected_database::block + b);
      if (std::memcmp(want.data(), chunk.data() + b * fixtures::expected_database::block,
                      fixtures::expected_database::block) != 0)
        result = state::neither;
    }
  }
  close(fd);
  return result;
}

// How long an uncut run takes; `check` also reads its file through, which
// shows that `found` knows a whole one.
double seconds_of_a_clean_run(const std::optional<bytes>& before, bool check) {
  scratch_dir dir;
  if (before) write_file(dir / "database.dat", *before);
  const auto start = std::chrono::steady_clock::now();
  const program_run run = run_program("dbmake", std::to_string(maps) + "\n", in(dir));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(0, run.exit_code);
  if (check) {
    EXPECT_EQ(state::after, found(dir / "database.dat", before));
  }
  return seconds;
}

struct scenario {
  const char* name;
  std::optional<bytes> before;
  int signal;
  int rounds;
};

}  // namespace

TEST(kills, a_run_cut_at_any_moment_leaves_the_database_before_or_after) {
  const bytes one_map = fixtures::expected_database::new_database(1);
  const scenario scenarios[] = {
      {"creation, SIGKILL", std::nullopt, SIGKILL, 4}, {"expansion, SIGKILL", one_map, SIGKILL, 4},
      {"expansion, SIGTERM", one_map, SIGTERM, 2},     {"expansion, SIGINT", one_map, SIGINT, 1},
      {"expansion, SIGHUP", one_map, SIGHUP, 1},
  };
  std::mt19937 random(20261223);
  int seen[3] = {0, 0, 0};
  for (const scenario& s : scenarios) {
    const double clean = seconds_of_a_clean_run(s.before, s.signal == SIGKILL);
    std::uniform_real_distribution<double> moment(0, clean * 1.2);
    for (int round = 0; round < s.rounds; ++round) {
      const double at = moment(random);
      SCOPED_TRACE(std::string(s.name) + ", after " + std::to_string(at) + " s");
      scratch_dir dir;
      if (s.before) write_file(dir / "database.dat", *s.before);
      started_program child = start_program("dbmake", in(dir));
      answer(child, std::to_string(maps) + "\n");
      std::this_thread::sleep_for(std::chrono::duration<double>(at));
      kill(child.pid, s.signal);
      const program_run cut = finish(child);
      if (s.signal != SIGKILL) {
        // Held back while the file changes: put back first, then ended by it.
        EXPECT_TRUE(cut.signal == s.signal || cut.exit_code == 0) << cut.exit_code << " " << cut.signal;
        const state left = found(dir / "database.dat", s.before);
        EXPECT_NE(state::neither, left);
        // Grown only past the last point of return, and then told so.
        EXPECT_EQ(cut.output.ends_with("Database expanded."), left == state::after);
        EXPECT_FALSE(read_file(dir / ".database.dat.rollback"));
        ++seen[static_cast<int>(left)];
        continue;
      }
      const program_run next = run_program("dbmake", "\n", in(dir));
      EXPECT_EQ(0, next.signal);
      const state left = found(dir / "database.dat", s.before);
      EXPECT_NE(state::neither, left) << name_of(left);
      EXPECT_FALSE(read_file(dir / ".database.dat.rollback"));
      ++seen[static_cast<int>(left)];
    }
  }
  std::cout << "kills: " << seen[0] + seen[1] + seen[2] << " runs cut, " << seen[0] << " found before, " << seen[1]
            << " after, " << seen[2] << " neither\n";
}

// A provisioning step killed at any moment and run again, as a script that
// failed is run again: the second run finishes the job or finds it done.
TEST(kills, a_provisioning_step_cut_at_any_moment_and_repeated_leaves_the_database_as_asked) {
  const bytes one_map = fixtures::expected_database::new_database(1);
  const std::string total = std::to_string(maps + 1);
  const std::vector<std::string> step{"--maps", total};
  const double clean = seconds_of_a_clean_run(one_map, false);
  std::mt19937 random(20261224);
  std::uniform_real_distribution<double> moment(0, clean * 1.2);
  for (int round = 0; round < 3; ++round) {
    const double at = moment(random);
    SCOPED_TRACE("after " + std::to_string(at) + " s");
    scratch_dir dir;
    write_file(dir / "database.dat", one_map);
    run_options options = in(dir);
    options.arguments = step;
    started_program child = start_program("dbmake", options);
    answer(child, "");
    std::this_thread::sleep_for(std::chrono::duration<double>(at));
    kill(child.pid, SIGKILL);
    finish(child);
    const program_run again = run_program("dbmake", "", options);
    EXPECT_EQ(0, again.exit_code) << again.errors;
    EXPECT_TRUE(again.output == "database.dat: expanded from 1 to " + total + " maps\n" ||
                again.output == "database.dat: already " + total + " maps; nothing changed\n")
        << again.output;
    EXPECT_EQ(state::after, found(dir / "database.dat", one_map));
    EXPECT_FALSE(read_file(dir / ".database.dat.rollback"));
  }
}
