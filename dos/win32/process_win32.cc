#include <windows.h>

#include <cstdlib>

#include "dos/process.h"
#include "dos/win32/host_error_win32.h"
#include "dos/win32/path_win32.h"
#include "dos/win32/start_up_win32.h"

namespace {

int lost_output_status = 1;

}  // namespace

void dos_set_lost_output_status(int status) { lost_output_status = status; }

// Console output is written unbuffered, so nothing is left to flush here;
// exit runs the console restorer registered at start-up.
void dos_exit(int code) { std::exit(standard_output_reached() ? code : lost_output_status); }

dos_error dos_change_directory(std::string_view directory) {
  if (SetCurrentDirectoryW(host_path(directory).c_str()) != 0) return dos_error::none;
  return refusal_from_win32(GetLastError());
}
