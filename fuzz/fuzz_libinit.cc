// A whole LIBINIT run on a fuzzed answer stream, among fuzzed existing
// files, with at most one file operation failed or killed.
//
// Input: flags, fault point, fault error, disk room, the existing file's
// bytes (length first), then the answers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dos/fake/fake_dos.h"
#include "dos/fake/fake_state.h"
#include "fuzz/fuzz_input.h"
#include "libinit/libinit_run.h"
#include "libinit/library_golden.h"

namespace {

using bytes = std::vector<std::uint8_t>;

constexpr std::array<std::string_view, 4> existing_names{"ROUTINES.DAT", "LIB.DAT", "SUB/LIB.DAT", "SUB"};
constexpr std::array<dos_error, 4> errors{dos_error::general_failure, dos_error::write_fault, dos_error::access_denied,
                                          dos_error::too_many_open_files};
constexpr std::array<std::string_view, 3> write_errors{"\r\n\n-- File Write Error --\r\n\n",
                                                      "\r\n\nDISK WRITE ERROR - CHECK FOR DISK FULL\r\n",
                                                      "\r\n\n FATAL LSEEK ERROR - ABORTING"};
constexpr std::string_view closing = "\r\n\nterminating LIBINIT.EXE\r\n\n";
constexpr std::string_view created = "\r\n\nFILE HAS BEEN CREATED\r\n";

bool told_write_error(std::string_view output) {
  for (const std::string_view message : write_errors)
    if (contains(output, message)) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_input in{{data, size}};
  const std::uint8_t flags = in.byte();
  const std::size_t fault_at = in.byte();
  const dos_error error = errors[in.byte() % errors.size()];
  const std::uint8_t room = in.byte();
  const auto part = in.bytes(in.word() % 4096);
  const unsigned fault_kind = flags & 3;

  fake_dos::reset();
  if ((flags & 0x04) != 0) fake_dos::add_directory("SUB");
  const std::string_view existing = existing_names[(flags >> 3) & 3];
  if ((flags & 0x20) != 0) {
    if (existing == "SUB")
      fake_dos::add_directory(existing);
    else
      fake_dos::add_file(existing, bytes(part.begin(), part.end()), (flags & 0x40) != 0);
  }
  // Room counts every file's bytes; 255 leaves the disk unlimited.
  if (room != 255) fake_dos::set_disk_limit(static_cast<std::int64_t>(part.size()) + room * 16);
  fake_dos::set_input(in.text());
  if (fault_kind != 0)
    fake_dos::inject(fault_at, fault_kind == 1 ? fake_dos::fault::refuse
                               : fault_kind == 2 ? fake_dos::fault::short_transfer
                                                 : fake_dos::fault::kill,
                     error);
  const std::map<std::string, fake_dos::fake_file> before = fake_dos::state().files;

  bool killed = false;
  try {
    run_libinit();
  } catch (const fake_dos::exit_called& e) {
    FUZZ_CHECK(e.code == 0);
  } catch (const fake_dos::killed&) {
    killed = true;
  }
  const std::string& output = fake_dos::output();
  if (!killed) FUZZ_CHECK(output.ends_with(closing));
  if (!contains(output, created)) FUZZ_CHECK(fake_dos::count_of(fake_dos::op::write) == 0);

  const auto& after = fake_dos::state().files;
  for (const auto& [name, file] : before) {
    const auto found = after.find(name);
    FUZZ_CHECK(found != after.end() && found->second.bytes == file.bytes);
  }
  const bytes library = golden::library();
  std::size_t made = 0;
  for (const auto& [name, file] : after) {
    if (before.count(name) != 0) continue;
    ++made;
    if (!killed) FUZZ_CHECK(file.bytes == library || told_write_error(output));
  }
  FUZZ_CHECK(made <= 1);
  return 0;
}
