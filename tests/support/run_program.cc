/*
 * Starts a program with its standard streams on pipes, feeds it, drains it and reaps it.
 * start_program forks and hands back the parent's pipe ends; answer, or the feeder thread in
 * run_program, writes the input and closes it; finish reads both outputs to their end and only
 * then waits. Waiting first could hang, because a child blocked on a full pipe does not exit. Each
 * started program needs one finish, which closes what is still open and collects the exit status.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace {

void read_into(int fd, std::string& into, bool& open) {
  char chunk[4096];
  // End of input (0) and a failed read (-1) both clear the flag, so the callers' loops end either
  // way.
  const ssize_t n = read(fd, chunk, sizeof chunk);
  if (n > 0)
    into.append(chunk, static_cast<std::size_t>(n));
  else
    open = false;
}

void wait_for(int pid, program_run& run) {
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
}

}  // namespace

run_options in(const scratch_dir& dir) {
  run_options options;
  options.directory = dir.path;
  return options;
}

std::string program_path(const std::string& name) { return std::string(TALVO_BIN_DIR) + "/" + name; }

started_program start_program(const std::string& name, const run_options& options) {
  int to_child[2];
  int from_child[2];
  int errors_from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0 || pipe(errors_from_child) != 0)
    throw std::runtime_error("pipe failed");
  const std::string binary = program_path(name);
  // These pointers borrow from binary and options.arguments, which must stay unchanged until the
  // exec.
  std::vector<const char*> argv{binary.c_str()};
  for (const std::string& argument : options.arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(options.close_input ? open("/dev/null", O_RDONLY) : to_child[0], STDIN_FILENO);
    dup2(from_child[1], STDOUT_FILENO);
    dup2(errors_from_child[1], STDERR_FILENO);
    if (options.output_unread) {
      int unread[2];
      // With the read end closed, a write here raises SIGPIPE or fails instead of blocking.
      if (pipe(unread) != 0) _exit(126);
      close(unread[0]);
      dup2(unread[1], STDOUT_FILENO);
      close(unread[1]);
    }
    if (!options.output_to.empty()) {
      const int to = open(options.output_to.c_str(), O_WRONLY);
      if (to < 0) _exit(126);
      dup2(to, STDOUT_FILENO);
      close(to);
    }
    // The child must drop its own copy of to_child[1], or its standard input would never reach its
    // end.
    for (const int fd :
         {to_child[0], to_child[1], from_child[0], from_child[1], errors_from_child[0], errors_from_child[1]})
      close(fd);
    for (const std::string& setting : options.environment) putenv(const_cast<char*>(setting.c_str()));
    // As started from a shell: the tests' own dispositions are not inherited.
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    if (options.file_size_limit) {
      const rlimit limit{static_cast<rlim_t>(*options.file_size_limit), static_cast<rlim_t>(*options.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Done after every open above, since a freed 0, 1 or 2 would be the next number handed out.
    for (const int fd : options.closed_streams) close(fd);
    // Groups go first: once setuid has given up root, they can no longer be changed.
    if (options.user && (setgroups(0, nullptr) != 0 || setgid(*options.user) != 0 || setuid(*options.user) != 0))
      _exit(126);
    execv(binary.c_str(), const_cast<char* const*>(argv.data()));
    // _exit leaves the exit handlers and buffered output inherited from the test process alone.
    _exit(127);
  }
  // While the parent held the writing ends, its reads would not see the end of output after the
  // child exits.
  close(to_child[0]);
  close(from_child[1]);
  close(errors_from_child[1]);
  return started_program{pid, to_child[1], from_child[0], errors_from_child[0]};
}

void write_all_and_close(int fd, const std::string& bytes) {
  // A child that exits without reading its input then makes write fail, which ends the loop,
  // rather than killing the test process. The setting is process-wide and stays.
  std::signal(SIGPIPE, SIG_IGN);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

void answer(started_program& child, const std::string& answers) {
  if (child.input < 0) return;
  // Leaving -1 behind keeps finish from closing the same number again.
  write_all_and_close(std::exchange(child.input, -1), answers);
}

program_run finish(started_program& child) {
  if (child.input >= 0) {
    close(child.input);
    child.input = -1;
  }
  program_run run;
  bool output_open = true;
  bool errors_open = true;
  while (output_open || errors_open) {
    // poll skips a negative descriptor and sets its revents to 0, so a stream that has ended is
    // not read again.
    pollfd fds[2] = {{output_open ? child.output : -1, POLLIN, 0}, {errors_open ? child.errors : -1, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) break;
    // Any event counts, not just POLLIN, because a hang-up can arrive alone and the read must then
    // see the end.
    if (fds[0].revents != 0) read_into(child.output, run.output, output_open);
    if (fds[1].revents != 0) read_into(child.errors, run.errors, errors_open);
  }
  close(child.output);
  close(child.errors);
  wait_for(child.pid, run);
  return run;
}

program_run run_program(const std::string& name, const std::string& input, const run_options& options) {
  started_program child = start_program(name, options);
  // Fed from a thread, so that a long transcript cannot block both ends on
  // full pipes.
  std::thread feeder(write_all_and_close, std::exchange(child.input, -1), std::cref(input));
  // The output is drained while the feeder writes; the join comes before return because the thread
  // holds a reference to input.
  const program_run run = finish(child);
  feeder.join();
  return run;
}

// Only standard output is collected, so run.errors stays empty.
program_run collect_child(int pid, int output_fd) {
  program_run run;
  bool open = true;
  while (open) read_into(output_fd, run.output, open);
  close(output_fd);
  wait_for(pid, run);
  return run;
}
