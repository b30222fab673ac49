#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "dos/posix/host_error_posix.h"
#include "dos/posix/large_file_posix.h"
#include "dos/posix/start_up_posix.h"
#include "dos/process.h"

namespace {

int lost_output_status = 1;

}  // namespace

void dos_set_lost_output_status(int status) { lost_output_status = status; }

// Console output is written unbuffered, so nothing is left to flush here.
void dos_exit(int code) { std::exit(close_standard_output() ? code : lost_output_status); }

dos_error dos_change_directory(std::string_view host_path) {
  if (chdir(std::string(host_path).c_str()) == 0) return dos_error::none;
  return refusal_from_errno(errno);
}
