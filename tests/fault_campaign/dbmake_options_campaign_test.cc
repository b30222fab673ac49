// dbmake driven by options, with every file operation of a run refused or
// cut in turn: a refusal leaves the file as it was and says why, and after
// a kill or a power cut the same provisioning step run again leaves the
// database as asked.
#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "dbmake/dbmake_run.h"
#include "dbmake/options.h"
#include "dos/fake/fake_dos.h"
#include "dos/process.h"
#include "formats/rollback_record.h"
#include "tests/fault_campaign/campaign.h"
#include "tests/fixtures/expected_database.h"
#include "tests/support/byte_compare.h"

using namespace dbmake;

namespace {

using bytes = std::vector<std::uint8_t>;
using campaign::fault;
using campaign::op;

const std::string database = "database.dat";
const std::string rollback_record_name = rollback_record_path(database);

struct job {
  const char* name;
  std::optional<bytes> before;
  run_request request;
  bytes after;
  std::string told;  // the line of a run that does the job
};

std::vector<job> jobs() {
  const bytes one = fixtures::expected_database::new_database(1);
  return {
      {"--maps 2, no file",
       std::nullopt,
       {count_source::total, 2, false},
       fixtures::expected_database::new_database(2),
       "database.dat: created with 2 maps\n"},
      {"--maps 3, 1 map",
       one,
       {count_source::total, 3, false},
       fixtures::expected_database::expanded(one, 2),
       "database.dat: expanded from 1 to 3 maps\n"},
      {"--add 1, 1 map",
       one,
       {count_source::add, 1, false},
       fixtures::expected_database::expanded(one, 1),
       "database.dat: expanded from 1 to 2 maps\n"},
  };
}

void prepare(const job& j) {
  fake_dos::reset();
  dos_start_up("dbmake");
  if (j.before) fake_dos::add_file(database, *j.before);
}

campaign::rerun run_job(const run_request& request) {
  return campaign::run_again("", [&] { return run_dbmake_with(request); });
}

std::int32_t maps_in(const bytes& file) { return file[1022] | (file[1023] << 8); }

// After a cut, the step a provisioning script repeats: --maps with the
// count the job was to reach.
void check_repeated(const job& j, const std::string& where) {
  const run_request again{count_source::total, maps_in(j.after), false};
  const std::string already = "database.dat: already " + std::to_string(maps_in(j.after)) + " maps; nothing changed\n";
  const campaign::rerun next = run_job(again);
  EXPECT_EQ(exit_grown, next.code) << where << ": " << fake_dos::errors();
  // Found before, it does the job; found after, it has nothing to do.
  EXPECT_TRUE(next.output == j.told || next.output == already) << where << ": told " << next.output;
  EXPECT_TRUE(same_bytes(j.after, fake_dos::file(database).value_or(bytes{}))) << where;
  EXPECT_FALSE(fake_dos::file(rollback_record_name)) << where;
  EXPECT_EQ(0u, fake_dos::open_handles()) << where;
}

}  // namespace

TEST(dbmake_options_campaign, every_operation_refused_or_cut_leaves_the_file_before_or_as_asked) {
  campaign::tally counted;
  for (const job& j : jobs()) {
    prepare(j);
    const campaign::rerun clean = run_job(j.request);
    ASSERT_EQ(exit_grown, clean.code) << j.name;
    ASSERT_EQ(j.told, clean.output) << j.name;
    ASSERT_TRUE(same_bytes(j.after, fake_dos::file(database).value_or(bytes{}))) << j.name;
    const std::vector<fake_dos::op_record> trace = fake_dos::trace();
    for (std::size_t k = 0; k < trace.size(); ++k) {
      const std::string where = std::string(j.name) + ": operation " + std::to_string(k);
      ++counted.points;
      prepare(j);
      fake_dos::inject(k, fault::refuse);
      const campaign::rerun refused = run_job(j.request);
      // Refused, it says why and leaves the file as it was; or the run went
      // round it (space written when it cannot be reserved).
      if (refused.code == exit_grown) {
        EXPECT_EQ(j.told, refused.output) << where;
        EXPECT_TRUE(same_bytes(j.after, fake_dos::file(database).value_or(bytes{}))) << where;
      } else {
        EXPECT_EQ(exit_not_grown, refused.code) << where;
        EXPECT_EQ("", refused.output) << where;
        EXPECT_FALSE(fake_dos::errors().empty()) << where;
        EXPECT_EQ(j.before, fake_dos::file(database)) << where;
      }
      EXPECT_EQ(0u, fake_dos::open_handles()) << where;

      ++counted.points;
      prepare(j);
      fake_dos::inject(k, fault::kill);
      EXPECT_THROW(run_dbmake_with(j.request), fake_dos::killed) << where;
      counted.crash_states += campaign::for_every_crash_state([&] { check_repeated(j, where + " cut"); });
    }
  }
  std::cout << "dbmake by options: " << counted.points << " injection points exercised, " << counted.crash_states
            << " crash states repeated, each left as asked\n";
}

// A dry run makes every check, holds nothing and changes nothing.
TEST(dbmake_options_campaign, a_dry_run_changes_no_file_and_leaves_no_handle) {
  for (job j : jobs()) {
    j.request.dry_run = true;
    prepare(j);
    fake_dos::add_file(".other", {1, 2, 3});
    const fake_dos::disk_image before = fake_dos::current_disk();
    const campaign::rerun r = run_job(j.request);
    EXPECT_EQ(exit_unchanged, r.code) << j.name;
    EXPECT_TRUE(r.output.starts_with("database.dat: would ")) << r.output;
    EXPECT_TRUE(before == fake_dos::current_disk()) << j.name;
    for (const fake_dos::op_record& o : fake_dos::trace())
      EXPECT_TRUE(o.kind == op::open || o.kind == op::open_for_reading || o.kind == op::lock || o.kind == op::length ||
                  o.kind == op::seek || o.kind == op::read || o.kind == op::close)
          << j.name << ": operation " << static_cast<int>(o.kind);
    EXPECT_EQ(0u, fake_dos::open_handles()) << j.name;
  }
}

TEST(dbmake_options_campaign, a_dry_run_tells_an_unfinished_run_and_leaves_its_record) {
  const bytes one = fixtures::expected_database::new_database(1);
  fake_dos::reset();
  dos_start_up("dbmake");
  fake_dos::add_file(database, one);
  fake_dos::add_file(rollback_record_name, {1, 2, 3});
  const campaign::rerun r = run_job({count_source::total, 2, true});
  EXPECT_EQ(exit_unchanged, r.code);
  EXPECT_EQ("database.dat: would first undo an unfinished run\n", r.output);
  EXPECT_EQ(bytes({1, 2, 3}), fake_dos::file(rollback_record_name));
  EXPECT_EQ(one, fake_dos::file(database));
}

TEST(dbmake_options_campaign, the_directory_given_holds_the_database) {
  fake_dos::reset();
  dos_start_up("dbmake");
  fake_dos::add_directory("SUB");
  const std::vector<std::string_view> line{"-C", "sub", "--maps", "1"};
  const campaign::rerun r = campaign::run_again("", [&] { return run_command_line(line); });
  EXPECT_EQ(exit_grown, r.code);
  EXPECT_EQ(fixtures::expected_database::new_database(1), fake_dos::file("SUB/database.dat"));
  EXPECT_FALSE(fake_dos::file("database.dat"));
}
