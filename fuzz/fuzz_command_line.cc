// dbmake's and libinit's command lines, fuzzed: whatever the arguments, a
// usage error touches no file and says one line; any other line runs a
// job, or the dialogue, and hands back a status the manual names.
//
// Input: which program, then the arguments, each ended by a zero byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbmake/options.h"
#include "dos/fake/fake_dos.h"
#include "dos/process.h"
#include "fuzz/fuzz_input.h"
#include "libinit/options.h"
#include "tests/fault_campaign/campaign.h"
#include "tests/fixtures/expected_database.h"

namespace {

constexpr std::size_t most_arguments = 8;

std::vector<std::string_view> arguments_of(std::string_view text) {
  std::vector<std::string_view> arguments;
  while (!text.empty() && arguments.size() < most_arguments) {
    const std::size_t end = text.find('\0');
    arguments.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return arguments;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_input in{{data, size}};
  const bool dbmake = (in.byte() & 1) == 0;
  const std::string program = dbmake ? "dbmake" : "libinit";
  const std::vector<std::string_view> arguments = arguments_of(in.text());

  fake_dos::reset();
  dos_start_up(program);
  fake_dos::add_directory("SUB");
  fake_dos::add_file("database.dat", fixtures::expected_database::new_database(1));
  const fake_dos::disk_image before = fake_dos::current_disk();

  const campaign::rerun r = campaign::run_again("", [&] {
    if (dbmake) return dbmake::run_command_line(arguments);
    return libinit::run_command_line(arguments);
  });
  FUZZ_CHECK(r.code == 0 || r.code == 1 || r.code == 2);
  // libinit leaves its new library for the process's end to close.
  FUZZ_CHECK(!dbmake || fake_dos::open_handles() == 0);
  const std::string& errors = fake_dos::errors();
  if (r.code == 2) {
    FUZZ_CHECK(r.output.empty());
    FUZZ_CHECK(fake_dos::trace().empty());
    FUZZ_CHECK(before == fake_dos::current_disk());
    FUZZ_CHECK(errors.starts_with(program + ": "));
    FUZZ_CHECK(errors.ends_with("; try '" + program + " --help'\n"));
    bool line_feed_given = false;
    for (const std::string_view a : arguments) line_feed_given = line_feed_given || contains(a, "\n");
    FUZZ_CHECK(line_feed_given || errors.find('\n') == errors.size() - 1);
    return 0;
  }
  // A run by options says one line, or on a refusal nothing and its reason.
  const bool dialogue = contains(r.output, dbmake ? "Create/Expand" : "LIBINIT.EXE");
  const bool answered = r.output.starts_with("Usage: ") || r.output.starts_with(program + " (TALVO file utilities) ");
  if (!dialogue && !answered) {
    FUZZ_CHECK(r.code == 0 ? r.output.find('\n') == r.output.size() - 1 : r.output.empty());
    FUZZ_CHECK(r.code == 0 || !errors.empty());
  }
  if (r.code == 1 || answered) FUZZ_CHECK(fake_dos::file("database.dat") == before.files.at("DATABASE.DAT"));
  return 0;
}
