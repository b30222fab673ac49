// The console services on real standard streams: pipes and a pseudo-terminal.
#include "dos/console.h"
#include "dos/crlf_message.h"
#include "dos/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/byte_compare.h"
#include "tests/support/scratch_dir.h"

namespace {

// Runs `body` with standard input reading `input` from a file and standard
// output going to a file; gives what was written.
template <typename Body>
std::string with_console(const std::string& input, Body body) {
  scratch_dir dir;
  write_file(dir / "in", as_bytes(input));
  const int saved_in = dup(STDIN_FILENO);
  const int saved_out = dup(STDOUT_FILENO);
  const int in = open((dir / "in").c_str(), O_RDONLY);
  const int out = open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(in, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  body();
  dup2(saved_in, STDIN_FILENO);
  dup2(saved_out, STDOUT_FILENO);
  for (const int fd : {saved_in, saved_out, in, out}) close(fd);
  return as_string(*read_file(dir / "out"));
}

}  // namespace

TEST(console, messages_end_at_the_sentinel_and_keep_every_byte) {
  const std::string out = with_console("", [] {
    dos_print_message(std::string_view("\r\nA\0B\n$not this", 15));
    dos_print_char('$');
    dos_print_char(0);
    dos_print_message("no sentinel");
  });
  EXPECT_TRUE(same_bytes(std::string_view("\r\nA\0B\n$\0no sentinel", 19), out));
}

static_assert(crlf_message<"\nCreate\n\n"> == "\r\nCreate\r\n\r\n$");
static_assert(crlf_message<"\r\a"> == "\r\a$");  // only a line feed gains a carriage return
static_assert(crlf_message<""> == "$");

TEST(console, a_number_takes_the_place_of_the_first_placeholder) {
  const std::string out = with_console("", [] {
    dos_print_message(crlf_message<"\nCreate\n">);
    dos_print_message_number(crlf_message<"\nExists (%ld blocks).\a">, 2097152);
    dos_print_message_number(crlf_message<"\nblock %d, then %d\n">, -32768);
    dos_print_message_number("no placeholder$ %d", 7);
  });
  EXPECT_TRUE(
      same_bytes("\r\nCreate\r\n\r\nExists (2097152 blocks).\a\r\nblock -32768, then %d\r\nno placeholder", out));
}

TEST(console, buffered_line_from_a_pipe_echoes_and_ends_input_apart) {
  std::array<std::uint8_t, 12> record{};
  record[0] = 5;
  std::array<line_outcome, 4> outcomes{};
  std::array<std::string, 4> texts;
  const std::string out = with_console("ab\r\n1234\r\nlast", [&] {
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
      outcomes[i] = dos_read_buffered_line(record);
      texts[i].assign(record.begin() + 2, record.begin() + 2 + record[1]);
    }
  });
  EXPECT_EQ(line_outcome::line, outcomes[0]);
  EXPECT_EQ("ab", texts[0]);
  EXPECT_EQ(line_outcome::line, outcomes[1]);  // a CR past the maximum is no character
  EXPECT_EQ("1234", texts[1]);
  EXPECT_EQ(line_outcome::line, outcomes[2]);  // a last line without a line feed
  EXPECT_EQ("last", texts[2]);
  EXPECT_EQ(line_outcome::end_of_input, outcomes[3]);
  EXPECT_TRUE(same_bytes("ab\r1234\rlast\r", out));
}

TEST(console, plain_line_drops_carriage_returns_and_stops_nowhere_in_a_line_that_fits) {
  std::array<char, 8> line{};
  std::array<plain_line, 3> results{};
  std::string first;
  std::string second;
  const std::string out = with_console("3\r\n0123456\r\n", [&] {
    results[0] = dos_read_plain_line(line);
    first = line.data();
    results[1] = dos_read_plain_line(line);
    second = line.data();
    results[2] = dos_read_plain_line(line);
  });
  EXPECT_EQ("", out);  // no echo by the program
  EXPECT_EQ("3", first);
  EXPECT_EQ(1u, results[0].length);
  EXPECT_EQ(line_outcome::line, results[1].outcome);
  EXPECT_EQ(7u, results[1].length);
  EXPECT_EQ("0123456", second);
  EXPECT_EQ(line_outcome::end_of_input, results[2].outcome);
}

// An answer longer than its field is reported, never cut into a shorter
// answer, and reading stops at the first character past the limit: what
// the next read gets shows where.
TEST(console, over_long_lines_are_reported_after_one_character_too_many) {
  struct over_long_case {
    const char* name;
    std::string input;
    std::string stored;  // what the record or buffer holds
    std::string echo;
    std::string next;  // the next line read
  };
  const std::array line_cases{
      over_long_case{"one past", "12345\nnext\n", "1234", "1234", ""},
      over_long_case{"the rest stays unread", "1234567\n", "1234", "1234", "67"},
      over_long_case{"CR before the extra", "1234\r5\n", "1234", "1234", ""},
  };
  for (const auto& c : line_cases) {
    SCOPED_TRACE(c.name);
    std::array<std::uint8_t, 12> record{};
    record[0] = 5;
    line_outcome first{};
    std::string stored;
    std::string next;
    const std::string out = with_console(c.input, [&] {
      first = dos_read_buffered_line(record);
      stored.assign(record.begin() + 2, record.begin() + 2 + record[1]);
      EXPECT_EQ(13, record[2 + record[1]]);
      dos_read_buffered_line(record);
      next.assign(record.begin() + 2, record.begin() + 2 + record[1]);
    });
    EXPECT_EQ(line_outcome::too_long, first);
    EXPECT_EQ(c.stored, stored);
    EXPECT_EQ(c.next, next);
    EXPECT_TRUE(same_bytes(c.echo + c.next + "\r", out));
  }

  const std::array input_cases{
      over_long_case{"one past", "01234567\nnext\n", "0123456", "", ""},
      over_long_case{"the rest stays unread", "0123456789\n", "0123456", "", "89"},
      over_long_case{"CRs are no characters", "012\r3456\r7\n", "0123456", "", ""},
  };
  for (const auto& c : input_cases) {
    SCOPED_TRACE(c.name);
    std::array<char, 8> line{};
    plain_line first;
    std::string stored;
    std::string next;
    with_console(c.input, [&] {
      first = dos_read_plain_line(line);
      stored = line.data();
      dos_read_plain_line(line);
      next = line.data();
    });
    EXPECT_EQ(line_outcome::too_long, first.outcome);
    EXPECT_EQ(8u, first.length);  // more than fit, as a caller tests it
    EXPECT_EQ(c.stored, stored);
    EXPECT_EQ(c.next, next);
  }
}

// A 50 MB answer costs no more than a short one: nothing past the limit is
// read, so what follows in the file is still there to read.
TEST(console, an_endless_line_is_refused_without_reading_it) {
  std::array<char, 64> line{};
  plain_line got;
  off_t read_up_to = -1;
  with_console(std::string(1 << 20, '7'), [&] {
    got = dos_read_plain_line(line);
    read_up_to = lseek(STDIN_FILENO, 0, SEEK_CUR);
  });
  EXPECT_EQ(line_outcome::too_long, got.outcome);
  EXPECT_EQ(64, read_up_to);
}

namespace {

struct pty_session {
  int master = -1;
  pid_t child = -1;
};

// Runs `body` in a child on a new pseudo-terminal, from dos_start_up on.
template <typename Body>
pty_session start_in_terminal(Body body) {
  pty_session session;
  session.child = forkpty(&session.master, nullptr, nullptr, nullptr);
  if (session.child == 0) {
    dos_start_up("console_test");
    body();
    _exit(0);
  }
  return session;
}

// A line input on a pseudo-terminal: the child reads one line and reports it.
pty_session start_line_input(std::uint8_t maximum) {
  return start_in_terminal([maximum] {
    std::array<std::uint8_t, 64> record{};
    record[0] = maximum;
    dos_print_message("?$");
    const line_outcome outcome = dos_read_buffered_line(record);
    const std::string text(record.begin() + 2, record.begin() + 2 + record[1]);
    const std::string report = outcome == line_outcome::line ? "[" + text + "]" : "[eof]";
    dos_print_message(report);
  });
}

// Waits until the child has the terminal in non-canonical mode.
bool wait_for_raw_mode(int master) {
  for (int i = 0; i < 500; ++i) {
    termios settings{};
    if (tcgetattr(master, &settings) == 0 && (settings.c_lflag & ICANON) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string read_all(int master) {
  std::string out;
  char chunk[256];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    const ssize_t n = read(master, chunk, sizeof chunk);
    if (n <= 0) break;  // EIO once the child has gone
    out.append(chunk, static_cast<std::size_t>(n));
  }
  return out;
}

void type(int master, std::string_view keys) {
  ASSERT_EQ(static_cast<ssize_t>(keys.size()), write(master, keys.data(), keys.size()));
}

std::string screen_of(pty_session& s) {
  const std::string screen = read_all(s.master);
  int status = 0;
  waitpid(s.child, &status, 0);
  close(s.master);
  return screen;
}

}  // namespace

TEST(console_terminal, backspace_and_the_bell_beyond_the_maximum) {
  pty_session s = start_line_input(4);
  ASSERT_GT(s.child, 0);
  ASSERT_TRUE(wait_for_raw_mode(s.master));
  type(s.master,
       "abx\x7f"
       "cde\r");
  const std::string screen = read_all(s.master);
  int status = 0;
  waitpid(s.child, &status, 0);
  EXPECT_TRUE(same_bytes("?abx\b \bc\a\a\r[abc]", screen));
  termios after{};
  ASSERT_EQ(0, tcgetattr(s.master, &after));
  EXPECT_NE(0u, after.c_lflag & ECHO);
  EXPECT_NE(0u, after.c_lflag & ICANON);
  close(s.master);
}

TEST(console_terminal, ctrl_c_ends_the_program_with_the_terminal_restored) {
  pty_session s = start_line_input(10);
  ASSERT_GT(s.child, 0);
  ASSERT_TRUE(wait_for_raw_mode(s.master));
  type(s.master, "ab\x03");
  const std::string screen = read_all(s.master);
  int status = 0;
  waitpid(s.child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(SIGINT, WTERMSIG(status));
  EXPECT_EQ(std::string::npos, screen.find('['));
  termios after{};
  ASSERT_EQ(0, tcgetattr(s.master, &after));
  EXPECT_NE(0u, after.c_lflag & ECHO);
  EXPECT_NE(0u, after.c_lflag & ICANON);
  close(s.master);
}

// The shell's prompt starts on a line of its own: a last line left open
// gets CR LF at exit (the terminal shows a line feed as CR LF), and only then.
TEST(console_terminal, an_open_last_line_is_ended_at_exit) {
  const struct {
    const char* name;
    void (*body)();
    std::string screen;
  } cases[] = {
      {"message without a line break",
       [] {
         dos_print_message("\r\n\r\nDatabase created.");
         dos_exit(1);
       },
       "\r\r\n\r\r\nDatabase created.\r\r\n"},
      {"a bare carriage return",
       [] {
         dos_print_message("Path: \r");
         dos_exit(0);
       },
       "Path: \r\r\r\n"},
      {"already ended",
       [] {
         dos_print_message(crlf_message<"done\n">);
         dos_exit(0);
       },
       "done\r\r\n"},
      {"a return from main",
       [] {
         dos_print_message("x");
         std::exit(0);
       },
       "x\r\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pty_session s = start_in_terminal(c.body);
    ASSERT_GT(s.child, 0);
    EXPECT_TRUE(same_bytes(c.screen, screen_of(s)));
  }
}

// dbmake's plain line on a terminal is typed through the same editing as
// the other programs' answers: an arrow key is never stored, Backspace
// erases, and characters beyond the room ring the bell, so that none of a
// long line is left over for the shell once the program has ended.
TEST(console_terminal, a_typed_plain_line_is_edited_as_every_answer_is) {
  pty_session s = start_in_terminal([] {
    std::array<char, 4> line{};
    const line_outcome first = dos_read_plain_line(line).outcome;
    const std::string first_line(line.data());
    const line_outcome second = dos_read_plain_line(line).outcome;
    const bool both = first == line_outcome::line && second == line_outcome::line;
    dos_print_message((both ? "[lines]" : "[not lines]") + ("[" + first_line + "][" + std::string(line.data()) + "]"));
  });
  ASSERT_GT(s.child, 0);
  type(s.master,
       "\x1b[D1x\x7f"
       "2\n123456; rm x\n");
  const std::string screen = screen_of(s);
  // Keys that come before the line's own editing begins are edited by the
  // terminal, so only the second line's echo is certain. The terminal turns
  // its CR LF into CR CR LF.
  EXPECT_TRUE(screen.ends_with("123\a\a\a\a\a\a\a\a\a\r\r\n[lines][12][123]")) << escaped(screen);
}
