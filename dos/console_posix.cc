// The console device on standard input and output.
//
// On a terminal a buffered line input is read in non-canonical mode with the
// console's own echo and editing; the terminal's settings are put back after
// each line and on every way out, a break or a kill included. A run whose
// last line on a terminal was left open (a closing message without a line
// break, an answer's bare carriage return) gets a line break at exit, so the
// shell's prompt starts on a line of its own; pipes and files get exactly
// the program's bytes.
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "dos/console_device.h"
#include "dos/large_file_posix.h"
#include "dos/start_up_posix.h"

namespace {

struct termios saved_settings {};
volatile sig_atomic_t settings_changed = 0;
bool line_open = false;  // the last byte written to the console was no line feed

void restore_terminal() {
  if (settings_changed != 0) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    settings_changed = 0;
  }
}

// The platform's default break action stays: the process ends by the same
// signal, only with the terminal usable again.
void restore_and_reraise(int signal_number) {
  restore_terminal();
  remove_unnamed_file_at_a_signal();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void end_open_line() {
  static constexpr char line_break[] = {'\r', '\n'};
  if (line_open && isatty(STDOUT_FILENO) == 1) console_device_write(std::string_view(line_break, 2));
}

}  // namespace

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
}

void console_device_write(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the console is gone; nothing is left to tell
    done += static_cast<std::size_t>(n);
    line_open = bytes[done - 1] != '\n';
  }
}

int console_device_read_byte() {
  for (;;) {
    unsigned char byte = 0;
    const ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    return -1;
  }
}

bool console_device_is_terminal() { return isatty(STDIN_FILENO) == 1; }

void console_device_begin_line() {
  if (!console_device_is_terminal()) return;
  struct termios settings {};
  if (tcgetattr(STDIN_FILENO, &settings) != 0) return;
  saved_settings = settings;
  settings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  settings_changed = 1;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0) settings_changed = 0;
}

void console_device_end_line() { restore_terminal(); }
