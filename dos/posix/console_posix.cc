// The console device on standard input and output.
//
// On a terminal a buffered line input is read in non-canonical mode with the
// console's own echo and editing; the terminal's settings are put back after
// each line and on every way out, a break or a kill included, and while the
// process is stopped (Ctrl-Z): once it is continued, the line's settings are
// made again from the terminal's settings then, and the line is shown again.
// A run whose last line on a terminal was left open (a closing message
// without a line break, an answer's bare carriage return) gets a line break
// at exit, so the shell's prompt starts on a line of its own; pipes and
// files get exactly the program's bytes.
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "dos/internal/console_device.h"
#include "dos/posix/large_file_posix.h"
#include "dos/posix/start_up_posix.h"
#include "dos/report.h"

namespace {

struct termios saved_settings {};
volatile sig_atomic_t settings_changed = 0;
volatile sig_atomic_t resumed = 0;  // continued after a stop during a line
bool line_open = false;             // the last byte written to the console was no line feed
bool output_lost = false;
int lost_output_errno = 0;  // the first failed write's, 0 for a write that moved nothing

void note_lost_output(int host_errno) {
  if (output_lost) return;
  output_lost = true;
  lost_output_errno = host_errno;
}

void restore_terminal() {
  if (settings_changed != 0) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    settings_changed = 0;
  }
}

// The settings of a line of the console's own: no canonical input, no echo.
struct termios line_settings_from(struct termios settings) {
  settings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

void stop_with_terminal_restored(int signal_number);

// No SA_RESTART: a read that the stop cut short comes back, so that the
// line is shown again.
void catch_stops() {
  struct sigaction action {};
  action.sa_handler = stop_with_terminal_restored;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
}

// Stops as SIGTSTP does by default, with the shell's terminal settings in
// place meanwhile; the shell may change them before the job is continued,
// so the line's settings are made from them again then.
void stop_with_terminal_restored(int) {
  const int saved_errno = errno;
  const bool in_line = settings_changed != 0;
  if (in_line) tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t stop{};
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  std::raise(SIGTSTP);
  // Continued.
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  catch_stops();
  if (in_line) {
    struct termios now {};
    if (tcgetattr(STDIN_FILENO, &now) == 0) saved_settings = now;
    const struct termios line = line_settings_from(saved_settings);
    tcsetattr(STDIN_FILENO, TCSANOW, &line);
    resumed = 1;
  }
  errno = saved_errno;
}

// The platform's default break action stays: the process ends by the same
// signal, only with the terminal usable again.
void restore_and_reraise(int signal_number) {
  restore_terminal();
  remove_unnamed_file_at_a_signal();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

}  // namespace

void end_open_line() {
  static constexpr char line_break[] = {'\r', '\n'};
  if (line_open && isatty(STDOUT_FILENO) == 1) console_device_write(std::string_view(line_break, 2));
  line_open = false;
}

void install_terminal_restorers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(restore_terminal);
  std::atexit(end_open_line);
  for (const int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    action.sa_handler = restore_and_reraise;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
  // A shell that ignores stops for its children (no job control) keeps that.
  struct sigaction stops {};
  if (sigaction(SIGTSTP, nullptr, &stops) == 0 && stops.sa_handler != SIG_IGN) catch_stops();
}

void console_device_write(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The run goes on, its file's guarantees with it; the exit tells.
      note_lost_output(n < 0 ? errno : 0);
      return;
    }
    done += static_cast<std::size_t>(n);
    line_open = bytes[done - 1] != '\n';
  }
}

int console_device_read_byte() {
  for (;;) {
    // Shown again only where it is seen: a transcript in a file gets
    // exactly the program's bytes.
    if (resumed != 0) {
      resumed = 0;
      if (isatty(STDOUT_FILENO) == 1) return console_resumed;
    }
    unsigned char byte = 0;
    const ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    return console_end_of_input;
  }
}

bool console_device_is_terminal() { return isatty(STDIN_FILENO) == 1; }

void console_device_begin_line() {
  if (!console_device_is_terminal()) return;
  struct termios settings {};
  if (tcgetattr(STDIN_FILENO, &settings) != 0) return;
  saved_settings = settings;
  const struct termios line = line_settings_from(settings);
  resumed = 0;
  settings_changed = 1;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &line) != 0) settings_changed = 0;
}

void console_device_end_line() { restore_terminal(); }

bool close_standard_output() {
  end_open_line();
  // A file system that writes back at the close tells a lost write only there.
  if (close(STDOUT_FILENO) != 0 && errno != EINTR) note_lost_output(errno);
  if (!output_lost) return true;
  dos_report("standard output", lost_output_errno != 0 ? std::strerror(lost_output_errno) : "write cut short");
  return false;
}
