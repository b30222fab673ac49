/*
 * Serves the console device from the fake's shared state: reads consume the scripted input, writes
 * collect in the output.
 */
#include <string>

#include "dos/fake/fake_dos.h"
#include "dos/fake/fake_state.h"
#include "dos/internal/console_device.h"

void console_device_write(std::string_view bytes) { fake_dos::state().output.append(bytes); }

int console_device_read_byte() {
  auto& s = fake_dos::state();
  if (s.input_at >= s.input.size()) return -1;
  // Unsigned, so byte 0xFF gives 255 and not the -1 for end of input.
  return static_cast<unsigned char>(s.input[s.input_at++]);
}

bool console_device_is_terminal() { return fake_dos::state().terminal; }

void console_device_begin_line() {}
void console_device_end_line() {}
