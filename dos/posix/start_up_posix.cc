// The process's start on POSIX: standard streams, signal dispositions, and
// breaks held back while a file is being changed.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "dos/posix/large_file_posix.h"
#include "dos/posix/start_up_posix.h"
#include "dos/process.h"

namespace {

std::string name = "dos";

constexpr int deferred_signals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction usual_actions[std::size(deferred_signals)]{};
volatile sig_atomic_t noted_signal = 0;
bool deferring = false;

void note_signal(int signal_number) {
  if (noted_signal == 0) noted_signal = signal_number;
}

// A closed descriptor 0, 1 or 2 would be handed to the next file opened,
// and console text would be written into it.
void open_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened != fd) _exit(1);  // cannot run safely; nothing has been touched
  }
}

}  // namespace

const std::string& program_name() { return name; }

void dos_start_up(std::string_view program) {
  name = std::string(program);
  open_standard_streams();
  // A reader of the transcript that goes away must not stop a run half-way
  // through its file; a file size limit is a full disk to these programs.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  install_terminal_restorers();
}

void dos_defer_breaks() {
  if (deferring) return;
  deferring = true;
  noted_signal = 0;
  for (std::size_t i = 0; i < std::size(deferred_signals); ++i) {
    struct sigaction action {};
    action.sa_handler = note_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(deferred_signals[i], &action, &usual_actions[i]);
  }
}

bool dos_break_noted() { return noted_signal != 0; }

void dos_resume_breaks() {
  if (!deferring) return;
  deferring = false;
  for (std::size_t i = 0; i < std::size(deferred_signals); ++i)
    sigaction(deferred_signals[i], &usual_actions[i], nullptr);
  const int noted = noted_signal;
  if (noted == 0) return;
  // The run has undone its work; now the break ends it, as it would have.
  std::signal(noted, SIG_DFL);
  std::raise(noted);
  std::_Exit(128 + noted);
}
