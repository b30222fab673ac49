#include "tests/support/descriptors_spent.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Whether `pid` is inside a write to its standard output. Under an emulator
// (qemu-user) the number is the host's syscall, not this build's SYS_write;
// the kernel's wait in a pipe write ("pipe_write", "anon_pipe_write") says it
// there.
bool writing_to_stdout(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream in(proc + "/syscall");
  long number = -1;
  std::string fd;
  in >> number >> fd;
  if (fd != "0x1") return false;
  if (number == SYS_write) return true;
  std::string wait;
  std::ifstream(proc + "/wchan") >> wait;
  return wait.ends_with("pipe_write");
}

}  // namespace

program_run run_with_descriptors_spent(const std::string& name, const std::string& directory,
                                       const std::string& answers) {
  int to_child[2];
  int from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe failed");
  // The answers are small enough to wait in the pipe before the program starts.
  std::signal(SIGPIPE, SIG_IGN);
  if (write(to_child[1], answers.data(), answers.size()) != static_cast<ssize_t>(answers.size()))
    throw std::runtime_error("answers do not fit in the pipe");
  close(to_child[1]);
  // Fill the output pipe, so that the program's first write waits for us.
  fcntl(from_child[1], F_SETPIPE_SZ, 4096);
  fcntl(from_child[1], F_SETFL, O_NONBLOCK);
  std::size_t filler = 0;
  const char zero[256] = {};
  for (ssize_t n = 0; (n = write(from_child[1], zero, sizeof zero)) > 0;) filler += static_cast<std::size_t>(n);
  for (ssize_t n = 0; (n = write(from_child[1], zero, 1)) > 0;) filler += static_cast<std::size_t>(n);
  fcntl(from_child[1], F_SETFL, 0);

  const std::string binary = program_path(name);
  // A sanitized build's leak check needs descriptors of its own at exit.
  const char* inherited = std::getenv("ASAN_OPTIONS");
  const std::string sanitizer_options = std::string(inherited ? inherited : "") + ":detect_leaks=0";
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(to_child[0], STDIN_FILENO);
    dup2(from_child[1], STDOUT_FILENO);
    for (const int fd : {to_child[0], from_child[0], from_child[1]}) close(fd);
    if (chdir(directory.c_str()) != 0) _exit(126);
    setenv("ASAN_OPTIONS", sanitizer_options.c_str(), 1);
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(to_child[0]);
  close(from_child[1]);
  // Not a measure of speed: only a way out should the program never write.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!writing_to_stdout(pid)) {
    if (std::chrono::steady_clock::now() > give_up) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      throw std::runtime_error("the program never wrote to its console");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const rlimit limit{3, 3};
  if (prlimit(pid, RLIMIT_NOFILE, &limit, nullptr) != 0) throw std::runtime_error("prlimit failed");

  program_run run = collect_child(pid, from_child[0]);
  run.output.erase(0, filler);
  return run;
}
