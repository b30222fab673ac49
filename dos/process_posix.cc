#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "dos/host_error_posix.h"
#include "dos/large_file_posix.h"
#include "dos/process.h"

// Console output is written unbuffered, so nothing is left to flush here;
// the open last line of a terminal is ended by an exit handler.
void dos_exit(int code) { std::exit(code); }

dos_error dos_change_directory(std::string_view host_path) {
  if (chdir(std::string(host_path).c_str()) == 0) return dos_error::none;
  return refusal_from_errno(errno);
}
