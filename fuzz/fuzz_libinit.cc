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
#include "fuzz/fuzz_fault.h"
#include "fuzz/fuzz_input.h"
#include "libinit/libinit_run.h"
#include "tests/fault_campaign/campaign.h"
#include "tests/fixtures/expected_library.h"
#include "tests/fixtures/libinit_transcript.h"

using namespace libinit;

namespace {

using bytes = std::vector<std::uint8_t>;

constexpr std::array<std::string_view, 4> existing_names{"ROUTINES.DAT", "LIB.DAT", "SUB/LIB.DAT", "SUB"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_input in{{data, size}};
  const std::uint8_t flags = in.byte();
  const fuzz_fault fault = read_fault(flags, in);
  const std::uint8_t room = in.byte();
  const auto part = in.bytes(in.word() % 4096);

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
  inject(fault);
  const std::map<std::string, bytes> before = fake_dos::current_disk().files;

  bool killed = false;
  bool created = false;
  try {
    created = run_libinit() == 0;
  } catch (const fake_dos::killed&) {
    killed = true;
  }
  const std::string& output = fake_dos::output();
  if (!killed) FUZZ_CHECK(output.ends_with(fixtures::libinit_transcript::closing));
  if (!contains(output, fixtures::libinit_transcript::created))
    FUZZ_CHECK(fake_dos::count_of(fake_dos::op::write) == 0);

  // Killed or not, and after any power cut: the files that were there are
  // as they were, and a library is whole or absent.
  const bytes library = fixtures::expected_library::library();
  std::size_t made = 0;
  campaign::for_every_crash_state([&] {
    const std::map<std::string, bytes> after = fake_dos::current_disk().files;
    for (const auto& [name, file] : before) {
      const auto found = after.find(name);
      FUZZ_CHECK(found != after.end() && found->second == file);
    }
    made = 0;
    for (const auto& [name, file] : after) {
      if (before.count(name) != 0) continue;
      ++made;
      FUZZ_CHECK(file == library);
    }
  });
  if (!killed) FUZZ_CHECK(created == (made == 1));
  FUZZ_CHECK(made <= 1);
  return 0;
}
