// talvoinfo on a fuzzed file: a sound database, library or executable with
// fuzzed bytes patched in, or raw bytes; with and without --json and
// --verify-free, whose holes are told in units of 4 KiB or of a block. It
// must never write, must close what it opens, and its exit status must agree
// with the shared checks. With the flags' high bit, an operation is refused
// or cut short, or another run holds the file: status 2 then comes with a
// reason, as every status 2 must.
//
// Input: flags, patch offset, patch length, then the patch (or the raw
// bytes); with the high bit, then what happens (0 held, 1 refused, 2 cut
// short, 3 held and refused), where and the error; last, whether holes are
// told by the block (the low bit).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "dos/fake/fake_dos.h"
#include "formats/config_check.h"
#include "formats/database_check.h"
#include "formats/library_check.h"
#include "fuzz/fuzz_fault.h"
#include "fuzz/fuzz_input.h"
#include "talvoinfo/options.h"
#include "talvoinfo/talvoinfo_run.h"
#include "tests/fixtures/expected_database.h"
#include "tests/fixtures/expected_library.h"

using namespace talvoinfo;

namespace {

using bytes = std::vector<std::uint8_t>;

constexpr std::string_view name = "FILE";

bytes sound_executable() {
  bytes file(config_block_offset + config_block_size + 64, 0x90);
  std::copy(executable_signature.begin(), executable_signature.end(), file.begin());
  std::copy(config_version.begin(), config_version.end(), file.begin() + config_block_offset + version_tag_offset);
  return file;
}

// What the shared checks say of the whole file, as talvoinfo should.
bool checks_pass(const bytes& file) {
  const std::span<const std::uint8_t> all(file);
  if (file.size() >= block_size && is_map_block(const_block_span(all.first(block_size))))
    return check_database(database_facts_of(all)).empty();
  const auto head = all.first(std::min(file.size(), library_head_size));
  if (looks_like_library(head)) return check_library(head, static_cast<std::int64_t>(file.size())).empty();
  return check_config_block(
             file.size() > static_cast<std::size_t>(config_block_offset)
                 ? all.subspan(config_block_offset, std::min(file.size() - config_block_offset, config_block_size))
                 : std::span<const std::uint8_t>{},
             static_cast<std::int64_t>(file.size()))
      .empty();
}

// Every block of a database that its type table calls free is zero, read
// from the whole image in memory, holes and all.
bool free_blocks_zero(const bytes& file) {
  const std::span<const std::uint8_t> all(file);
  if (file.size() < block_size || !is_map_block(const_block_span(all.first(block_size)))) return true;
  free_block_scan scan;
  std::vector<layout_problem> problems;
  scan_free_blocks(scan, all.first(static_cast<std::size_t>(whole_blocks_of(all.size())) * block_size), 0, problems);
  return problems.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_input in{{data, size}};
  const std::uint8_t flags = in.byte();
  bytes file;
  switch (flags & 3) {
    case 0:
      file = fixtures::expected_database::new_database(1 + ((flags >> 2) & 1));
      break;
    case 1:
      file = fixtures::expected_library::library();
      break;
    case 2:
      file = sound_executable();
      break;
    default:
      break;
  }
  if (file.empty()) {
    const auto raw = in.bytes(in.word());
    file.assign(raw.begin(), raw.end());
  } else {
    const std::size_t at = std::size_t{in.word()} * 8 % file.size();
    const std::size_t cut = in.word();
    const auto patch = in.bytes(in.byte());
    for (std::size_t i = 0; i < patch.size() && at + i < file.size(); ++i) file[at + i] = patch[i];
    if ((flags & 0x40) != 0) file.resize(file.size() > cut ? file.size() - cut : 0);
  }

  const bool troubled = (flags & 0x80) != 0;
  const std::uint8_t what = troubled ? in.byte() % 4 : 0;
  const fuzz_fault fault = read_fault(what, in);

  fake_dos::reset();
  fake_dos::add_file(name, file, (flags & 0x08) != 0);
  if (troubled && (what == 0 || what == 3)) fake_dos::hold_lock(name);
  if (troubled && what != 0) inject(fuzz_fault{what == 2 ? 2u : 1u, fault.at, fault.error});
  if ((in.byte() & 1) != 0) fake_dos::set_hole_unit(block_size);  // holes of one block, not of 4 KiB
  std::vector<std::string_view> arguments;
  if ((flags & 0x10) != 0) arguments.push_back("--json");
  const bool verify = (flags & 0x20) != 0;
  if (verify) arguments.push_back("--verify-free");
  arguments.push_back(name);
  const int code = run_command_line(arguments);

  FUZZ_CHECK(code == exit_sound || code == exit_problems || code == exit_trouble);
  FUZZ_CHECK(fake_dos::count_of(fake_dos::op::write) == 0 && fake_dos::count_of(fake_dos::op::open) == 0);
  FUZZ_CHECK(fake_dos::open_handles() == 0);
  FUZZ_CHECK(fake_dos::file(name) == file);
  FUZZ_CHECK((code == exit_trouble) == !fake_dos::errors().empty());
  if (troubled && what == 0) FUZZ_CHECK(code == exit_trouble);  // a refused question may not tell
  if (troubled) return 0;                                       // a refusal may change what is found
  if (code != exit_trouble && !verify) FUZZ_CHECK((code == exit_sound) == checks_pass(file));
  if (code == exit_sound) FUZZ_CHECK(checks_pass(file));
  // Skipping what the file system calls holes gives the verdict reading every byte gives.
  if (code != exit_trouble && verify) FUZZ_CHECK((code == exit_sound) == (checks_pass(file) && free_blocks_zero(file)));
  return 0;
}
