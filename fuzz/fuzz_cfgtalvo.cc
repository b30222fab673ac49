// A whole CFGTALVO run on a fuzzed configuration block and answer stream,
// with at most one file operation failed or killed.
//
// Input: flags, fault point, fault error, the block's length (when short),
// the block's bytes, then the answers. The executable carries a pattern
// outside the block so that any stray write shows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cfgtalvo/block_io.h"
#include "cfgtalvo/cfgtalvo_run.h"
#include "dos/fake/fake_dos.h"
#include "fuzz/fuzz_fault.h"
#include "fuzz/fuzz_input.h"
#include "tests/fixtures/cfgtalvo_transcript.h"

using namespace cfgtalvo;

namespace {

using bytes = std::vector<std::uint8_t>;

constexpr std::string_view executable_name = "TALVO.EXE";
constexpr std::size_t block_at = 26892;
constexpr std::size_t block_bytes = 512;
constexpr std::size_t tail_bytes = 300;
using fixtures::cfgtalvo_transcript::not_saved;
using fixtures::cfgtalvo_transcript::saved;

std::uint8_t pattern(std::size_t at) { return static_cast<std::uint8_t>(at * 7 + 3); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_input in{{data, size}};
  const std::uint8_t flags = in.byte();
  const fuzz_fault fault = read_fault(flags, in);
  const std::size_t short_length = in.word() % block_bytes;
  const auto block = in.bytes(block_bytes);
  const bool short_executable = (flags & 0x10) != 0;

  bytes start(block_at + (short_executable ? short_length : block_bytes + tail_bytes));
  for (std::size_t at = 0; at < start.size(); ++at) start[at] = pattern(at);
  for (std::size_t i = 0; i < block_bytes && block_at + i < start.size(); ++i)
    start[block_at + i] = i < block.size() ? block[i] : 0;
  if ((flags & 0x20) != 0 && start.size() >= block_at + 18) std::copy_n("5.4", 3, start.begin() + block_at + 15);

  fake_dos::reset();
  fake_dos::add_file(executable_name, start, (flags & 0x08) != 0);
  std::string answers((flags & 0x04) != 0 ? std::string(executable_name) + "\n" : "");
  answers += in.text();
  fake_dos::set_input(answers);
  inject(fault);

  int code = exit_not_saved;
  bool killed = false;
  try {
    code = run_cfgtalvo();
  } catch (const fake_dos::exit_called& e) {
    code = e.code;
  } catch (const fake_dos::killed&) {
    killed = true;
  }
  const std::string& output = fake_dos::output();
  const auto after = fake_dos::file(executable_name);
  FUZZ_CHECK(after.has_value() && after->size() == start.size());
  FUZZ_CHECK(std::equal(start.begin(), start.begin() + block_at, after->begin()));
  if (start.size() > block_at + block_bytes)
    FUZZ_CHECK(
        std::equal(start.begin() + block_at + block_bytes, start.end(), after->begin() + block_at + block_bytes));

  const bool reached_save = output.ends_with(saved) || output.ends_with(not_saved);
  if (!reached_save && !killed) FUZZ_CHECK(fake_dos::count_of(fake_dos::op::write) == 0);
  if (short_executable) FUZZ_CHECK(fake_dos::count_of(fake_dos::op::write) == 0);
  if (killed) return 0;
  if (output.ends_with(saved)) {
    FUZZ_CHECK(code == exit_saved);
    const auto buffer = config_buffer();
    FUZZ_CHECK(std::equal(buffer.begin(), buffer.end(), after->begin() + block_at));
  } else {
    FUZZ_CHECK(code == exit_not_saved);
    // A close that fails after the save's flush: the handle is gone and the
    // block stays as saved, though never told so. Any other failed save
    // puts the block as read back; a run that ends before its save (the
    // end of input) closes the file too, with nothing written, whatever
    // that close gives.
    const auto& trace = fake_dos::trace();
    const bool close_refused = std::any_of(trace.begin(), trace.end(), [](const fake_dos::op_record& r) {
      return r.kind == fake_dos::op::close && r.result != dos_error::none;
    });
    if (reached_save && close_refused) {
      const auto buffer = config_buffer();
      FUZZ_CHECK(std::equal(buffer.begin(), buffer.end(), after->begin() + block_at));
    } else {
      FUZZ_CHECK(*after == start);
    }
  }
  return 0;
}
