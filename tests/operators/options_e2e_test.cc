// The programs' options as a provisioning script meets them: each job by
// name, one line of outcome, a dry run that writes nothing, and a usage
// error for every wrong command line before any file is opened.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dbmake/usage.h"
#include "libinit/usage.h"
#include "tests/fixtures/expected_database.h"
#include "tests/fixtures/expected_library.h"
#include "tests/support/byte_compare.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// Every file under the folder, by its path there, with its bytes.
std::map<std::string, bytes> files_in(const scratch_dir& dir) {
  // Folders go into the map as well, with empty bytes as their contents, so a caller that counts
  // the entries counts folders too. By its value alone an empty file looks the same as a folder.
  std::map<std::string, bytes> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path)) {
    // The name is taken relative to the scratch folder, so expected results can be written down
    // without knowing where that folder lies. A folder comes out without a trailing slash: one
    // made as "lib/" is listed as "lib".
    const std::string name = std::filesystem::relative(entry.path(), dir.path);
    files[name] = entry.is_regular_file() ? *read_file(entry.path()) : bytes{};
  }
  return files;
}

// Starts from the options that in() gives for the folder and sets the arguments on top, so
// relative names such as database.dat or sub refer to the scratch folder. The answers are handed
// over as the program's standard input.
program_run run_in(const scratch_dir& dir, const std::string& program, std::vector<std::string> arguments,
                   const std::string& answers = "") {
  run_options options = in(dir);
  options.arguments = std::move(arguments);
  return run_program(program, answers, options);
}

// Quotes each argument so that a failure trace shows blanks and empty strings: {"--add", " 3"}
// becomes " '--add' ' 3'", and an empty argument shows as ''.
std::string joined(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& a : arguments) line += " '" + a + "'";
  return line;
}

// These constants serve both as starting contents and as expected results, so a row that must
// leave the file alone names the same constant in both places.
const bytes one_map = fixtures::expected_database::new_database(1);
const bytes two_maps = fixtures::expected_database::new_database(2);
const bytes three_maps = fixtures::expected_database::new_database(3);

// One row is one run in a fresh folder. Output and errors are compared whole, line feeds included,
// so an empty string means that the stream must stay empty. Rows fill the fields by position, so
// the order of the members matters to the table below.
struct dbmake_case {
  std::string what;
  std::optional<bytes> before;  // database.dat, if there is one
  std::vector<std::string> arguments;
  int exit_code;
  std::string output;
  std::string errors;
  std::optional<bytes> after;  // nothing: no database.dat at all
};

}  // namespace

// --maps names the total wanted and --add the number to put on top, so from one map both --maps=3
// and --add 2 must end in expanded(one_map, 2). A refusal is exit status 1 with the reason on
// standard error and nothing on standard output, while a database that already has the wanted
// length counts as success.
TEST(options, dbmake_makes_the_database_as_long_as_asked_and_says_what_it_did) {
  const std::string db = "database.dat: ";
  // Shared by the real run and the dry run, which must refuse a shorter length with the same words
  // and the same exit status.
  const std::string longer =
      "dbmake: database.dat: holds 3 maps, more than 2; a database is never made shorter; file left as it is\n";
  // A file holds at most 4096 maps. With no file, --add 4096 is therefore accepted, and -n keeps
  // the test from writing a file that large. With one map in place the sum would be 4097, so the
  // row expects a refusal naming the room left, 4096 - 1 = 4095. Dry-run rows expect the starting
  // contents back, or no file where there was none.
  const std::vector<dbmake_case> cases{
      {"--maps creates", std::nullopt, {"--maps", "2"}, 0, db + "created with 2 maps\n", "", two_maps},
      {"--maps expands by the difference",
       one_map,
       {"--maps=3"},
       0,
       db + "expanded from 1 to 3 maps\n",
       "",
       fixtures::expected_database::expanded(one_map, 2)},
      {"--maps equal changes nothing",
       two_maps,
       {"--maps", "2"},
       0,
       db + "already 2 maps; nothing changed\n",
       "",
       two_maps},
      {"--maps shorter is refused", three_maps, {"--maps", "2"}, 1, "", longer, three_maps},
      {"--add creates", std::nullopt, {"--add", "1"}, 0, db + "created with 1 map\n", "", one_map},
      {"--add expands",
       one_map,
       {"--add", "2"},
       0,
       db + "expanded from 1 to 3 maps\n",
       "",
       fixtures::expected_database::expanded(one_map, 2)},
      {"--add past the most that fit",
       std::nullopt,
       {"--add", "4096", "-n"},
       0,
       db + "would create with 4096 maps\n",
       "",
       std::nullopt},
      {"--add more than fit",
       one_map,
       {"--add", "4096"},
       1,
       "",
       "dbmake: database.dat: no more than 4095 maps will fit in the file\n",
       one_map},
      {"a dry run would create",
       std::nullopt,
       {"-n", "--maps", "2"},
       0,
       db + "would create with 2 maps\n",
       "",
       std::nullopt},
      {"a dry run would expand",
       one_map,
       {"--maps", "3", "--dry-run"},
       0,
       db + "would expand from 1 to 3 maps\n",
       "",
       one_map},
      {"a dry run of --add", two_maps, {"--add", "1", "-n"}, 0, db + "would expand from 2 to 3 maps\n", "", two_maps},
      {"a dry run, equal", two_maps, {"-n", "--maps", "2"}, 0, db + "already 2 maps; nothing changed\n", "", two_maps},
      {"a dry run, shorter", three_maps, {"-n", "--maps", "2"}, 1, "", longer, three_maps},
      {"a dry run checks the file",
       bytes(1000),
       {"-n", "--add", "1"},
       1,
       "",
       "dbmake: database.dat: its length, 1000 bytes, is not a whole number of 1024-byte blocks\n",
       bytes(1000)},
      {"not a database",
       bytes(1024),
       {"--maps", "1"},
       1,
       "",
       "dbmake: database.dat: block 0 is not a map block\n",
       bytes(1024)},
  };
  // The scratch folder is made inside the loop, so no row can see a database that an earlier row
  // left behind.
  for (const dbmake_case& c : cases) {
    // The checks below are shared by all rows, so the trace is what tells a reader which row and
    // command line failed.
    SCOPED_TRACE(c.what + ":" + joined(c.arguments));
    scratch_dir dir;
    if (c.before) write_file(dir / "database.dat", *c.before);
    // Answers waiting on standard input must never be taken.
    const program_run run = run_in(dir, "dbmake", c.arguments, "1\n");
    EXPECT_EQ(c.exit_code, run.exit_code);
    EXPECT_TRUE(same_bytes(c.output, run.output));
    EXPECT_EQ(c.errors, run.errors);
    const auto after = read_file(dir / "database.dat");
    // Presence is compared before contents. If just one side has a file, this check reports it,
    // and the comparison below is skipped because there would be nothing to dereference on the
    // other side.
    EXPECT_EQ(c.after.has_value(), after.has_value());
    if (c.after && after) {
      EXPECT_TRUE(same_bytes(*c.after, *after));
    }
    EXPECT_EQ(c.after ? 1u : 0u, files_in(dir).size());  // no rollback record, no other file
  }
}

// Covers the short option with its value apart and attached, and the long one with "=" and with a
// separate value. The last spelling puts the directory after the count, so the order of the
// options must not matter.
TEST(options, dbmake_works_in_the_directory_given) {
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"-C", "sub", "--maps", "2"},
                                             {"-Csub", "--maps", "2"},
                                             {"--directory=sub", "--maps", "2"},
                                             {"--maps", "2", "--directory", "sub"}}) {
    SCOPED_TRACE(joined(arguments));
    scratch_dir dir;
    std::filesystem::create_directory(dir / "sub");
    const program_run run = run_in(dir, "dbmake", arguments);
    EXPECT_EQ(0, run.exit_code);
    // The message names the file without "sub/", since the name is told as seen from the directory
    // given.
    EXPECT_EQ("database.dat: created with 2 maps\n", run.output);
    // A missing file turns into empty bytes here, which fail the comparison instead of
    // dereferencing an empty optional.
    EXPECT_TRUE(same_bytes(two_maps, read_file(dir / "sub/database.dat").value_or(bytes{})));
    // The database must not turn up in the starting directory, as it would if the option were
    // accepted but had no effect.
    EXPECT_FALSE(read_file(dir / "database.dat"));
  }
  scratch_dir dir;
  // A directory that is not there is a failure of the run, with status 1, and not a usage error,
  // with status 2. The folder must not be made on the way either, which the empty listing below
  // confirms.
  const program_run run = run_in(dir, "dbmake", {"-C", "missing", "--maps", "1"});
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ("dbmake: missing: No such file or directory\n", run.errors);
  EXPECT_TRUE(files_in(dir).empty());
  // Without a count the dialogue runs there, as it would in the current directory.
  std::filesystem::create_directory(dir / "sub");
  // The scratch folder from the failed run is used again, now with sub in it. The "1" is the
  // answer to the dialogue's question about the number of maps.
  const program_run dialogue = run_in(dir, "dbmake", {"-C", "sub"}, "1\n");
  EXPECT_EQ(0, dialogue.exit_code);
  EXPECT_TRUE(same_bytes(one_map, read_file(dir / "sub/database.dat").value_or(bytes{})));
}

namespace {

// The error is kept without the program's name because the test puts "program: " in front of it.
// It includes the hint and the line feed, so the comparison also rules out a second line.
struct usage_case {
  std::string program;
  std::vector<std::string> arguments;
  std::string error;  // the one line after "program: "
};

}  // namespace

// Each is refused before any file is opened, whatever waits on standard
// input: the answers there would make a file if the dialogue ran.
TEST(options, every_wrong_command_line_is_a_usage_error_that_opens_nothing) {
  const std::string db_try = "; try 'dbmake --help'\n";
  const std::string lib_try = "; try 'libinit --help'\n";
  // The numbers sit just outside 1 to 4096 at both ends, and the twenty-digit one is beyond 64
  // bits, so it must be refused and not wrapped into range. Signs and blanks are refused too. A
  // bad count is told as "--add=3 " even when it came as a separate argument. In "-nC" the C
  // counts as a value given to -n, not as a second option, and after "--" the word "--add" is an
  // operand.
  const std::vector<usage_case> cases{
      {"dbmake", {"--frobnicate"}, "--frobnicate: unknown option" + db_try},
      {"dbmake", {"-x"}, "-x: unknown option" + db_try},
      {"dbmake", {"-nC", "sub", "--add", "1"}, "-n: takes no value" + db_try},
      {"dbmake", {"extra"}, "extra: extra operand" + db_try},
      {"dbmake", {"--add", "1", "extra"}, "extra: extra operand" + db_try},
      {"dbmake", {"--", "--add", "1"}, "--add: extra operand" + db_try},
      {"dbmake", {"--maps"}, "--maps: needs a number of maps" + db_try},
      {"dbmake", {"--maps", "0"}, "--maps=0: must be 1 to 4096" + db_try},
      {"dbmake", {"--maps", "4097"}, "--maps=4097: must be 1 to 4096" + db_try},
      {"dbmake", {"--add=-3"}, "--add=-3: must be 1 to 4096" + db_try},
      {"dbmake", {"--add", "+3"}, "--add=+3: must be 1 to 4096" + db_try},
      {"dbmake", {"--add", " 3"}, "--add= 3: must be 1 to 4096" + db_try},
      {"dbmake", {"--add", "3 "}, "--add=3 : must be 1 to 4096" + db_try},
      {"dbmake", {"--add", "three"}, "--add=three: must be 1 to 4096" + db_try},
      {"dbmake", {"--add", "99999999999999999999"}, "--add=99999999999999999999: must be 1 to 4096" + db_try},
      {"dbmake", {"--add", ""}, "--add=: must be 1 to 4096" + db_try},
      {"dbmake", {"--add", "1", "--maps", "2"}, "--maps: cannot be used with --add" + db_try},
      {"dbmake", {"--maps", "1", "--maps", "2"}, "--maps: given twice" + db_try},
      {"dbmake", {"-n"}, "--dry-run: needs --add or --maps" + db_try},
      {"dbmake", {"--dry-run=yes", "--add", "1"}, "--dry-run: takes no value" + db_try},
      {"dbmake", {"--add", "1", "-C"}, "-C: needs a directory" + db_try},
      {"dbmake", {"-C", "", "--add", "1"}, "-C: names no directory" + db_try},
      {"dbmake", {"-C", ".", "-C", ".", "--add", "1"}, "-C: given twice" + db_try},
      {"dbmake", {"--help=me"}, "--help: takes no value" + db_try},
      {"dbmake", {"--HELP"}, "--HELP: unknown option" + db_try},
      {"libinit", {"--frobnicate"}, "--frobnicate: unknown option" + lib_try},
      {"libinit", {"-x", "lib.dat"}, "-x: unknown option" + lib_try},
      {"libinit", {"a.dat", "b.dat"}, "b.dat: extra operand" + lib_try},
      {"libinit", {"--if-missing"}, "--if-missing: needs a path" + lib_try},
      {"libinit", {"-n"}, "-n: needs a path" + lib_try},
      {"libinit", {"--if-missing=yes", "lib.dat"}, "--if-missing: takes no value" + lib_try},
      {"libinit", {""}, "'': names no file" + lib_try},
      {"libinit", {"--version=1"}, "--version: takes no value" + lib_try},
      {"talvoinfo", {"--frobnicate", "x"}, "--frobnicate: unknown option; try 'talvoinfo --help'\n"},
  };
  for (const usage_case& c : cases) {
    SCOPED_TRACE(c.program + joined(c.arguments));
    scratch_dir dir;
    // The folder exists so that rows naming sub cannot fail merely because it is missing; the
    // refusal has to come from the command line itself.
    std::filesystem::create_directory(dir / "sub");
    // The answers suit the dialogue that would run: "1" is a number of maps for dbmake, and "y"
    // with an empty line has libinit make its default file, ROUTINES.DAT. A program that fell
    // through to its dialogue would therefore leave a file behind and be caught by the count
    // below.
    const program_run run = run_in(dir, c.program, c.arguments, c.program == "dbmake" ? "1\n" : "y\n\n");
    // Status 2 is kept apart from the 1 of a failed run, so a script can tell a wrong command line
    // from a file that could not be made.
    EXPECT_EQ(2, run.exit_code);
    EXPECT_EQ("", run.output);
    EXPECT_EQ(c.program + ": " + c.error, run.errors);
    EXPECT_EQ(1u, files_in(dir).size());  // sub alone: no database.dat, no ROUTINES.DAT
  }
}

// --help answers as soon as it is met, wherever it comes, and lists every
// option.
TEST(options, help_lists_every_option_and_answers_wherever_it_comes) {
  // Pairs each program with pieces of text that its help must contain, written as they stand
  // there, with short and long names together. A new option needs its piece added here to be
  // covered.
  const std::vector<std::pair<std::string, std::vector<std::string>>> programs{
      {"dbmake", {"--add N", "--maps N", "-C, --directory=DIR", "-n, --dry-run", "-h, --help", "-V, --version"}},
      {"libinit", {"--if-missing", "-n, --dry-run", "-h, --help", "-V, --version", "PATH"}},
  };
  for (const auto& [program, options] : programs) {
    SCOPED_TRACE(program);
    scratch_dir dir;
    // By itself "extra" after an option is a usage error for dbmake; here --help comes first, so
    // it must win. The answers on standard input must stay unused, which the empty folder shows.
    const program_run run = run_in(dir, program, {"--help", "extra"}, "y\n\n");
    EXPECT_EQ(0, run.exit_code);
    EXPECT_EQ(program == "dbmake" ? dbmake::dbmake_usage : libinit::libinit_usage, run.output);
    // The comparison above is with the program's own text and would still pass if an option were
    // left out of that text. This search is what notices the omission.
    for (const std::string& option : options) EXPECT_NE(std::string::npos, run.output.find(option)) << option;
    EXPECT_TRUE(files_in(dir).empty());
  }
}

namespace {

// The keys of both maps are paths within the scratch folder, but a folder is written "lib/" in
// before and "lib" in after, because after is compared with what files_in lists. The after map
// must name the whole tree, folders included.
struct libinit_case {
  std::string what;
  std::map<std::string, bytes> before;  // files to make first (folders end in '/')
  std::vector<std::string> arguments;
  int exit_code;
  std::string output;
  std::string errors;
  std::map<std::string, bytes> after;
};

}  // namespace

// The file's own name is told and stored in capitals while the folder part keeps its letters, so
// lib/new.dat becomes lib/NEW.DAT. Without --if-missing an existing file is refused even if it is
// a sound library; with it, a sound one is success and anything else at that path is still status
// 1.
TEST(options, libinit_makes_the_library_at_the_path_given_or_finds_a_sound_one_there) {
  const bytes library = fixtures::expected_library::library();
  const bytes foreign{'h', 'i', '\n'};
  // The first 2000 bytes of a real library, which start well but stop before the bitmap block.
  // That leads to the "not a sound" message with its reason, where the foreign file gets the plain
  // "not a routine library". The 2000 reappears in the expected text, so the two must change
  // together.
  const bytes part(library.begin(), library.begin() + 2000);
  const std::string exists = "file already exists; it is left as it is\n";
  const std::vector<libinit_case> cases{
      {"a path",
       {{"lib/", {}}},
       {"lib/new.dat"},
       0,
       "lib/NEW.DAT: created a new routine library\n",
       "",
       {{"lib", {}}, {"lib/NEW.DAT", library}}},
      {"a name alone",
       {},
       {"routines.dat"},
       0,
       "ROUTINES.DAT: created a new routine library\n",
       "",
       {{"ROUTINES.DAT", library}}},
      {"a name with a trailing blank, as MS-DOS keeps it",
       {},
       {"lib.dat "},
       0,
       "LIB.DAT: created a new routine library\n",
       "",
       {{"LIB.DAT", library}}},
      {"a folder whose name holds a line feed, told on one line",
       {{"x\ny/", {}}},
       {"x\ny/lib.dat"},
       0,
       "x^Jy/LIB.DAT: created a new routine library\n",
       "",
       {{"x\ny", {}}, {"x\ny/LIB.DAT", library}}},
      {"a device name",
       {},
       {"nul"},
       1,
       "",
       "libinit: NUL: names a device (CON, PRN, AUX, NUL, COM1-COM4, LPT1-LPT3), not a file\n",
       {}},
      {"a name like an option, after --",
       {},
       {"--", "-odd.dat"},
       0,
       "-ODD.DAT: created a new routine library\n",
       "",
       {{"-ODD.DAT", library}}},
      {"an existing file is refused",
       {{"LIB.DAT", library}},
       {"lib.dat"},
       1,
       "",
       "libinit: LIB.DAT: " + exists,
       {{"LIB.DAT", library}}},
      {"a missing folder", {}, {"nodir/lib.dat"}, 1, "", "libinit: nodir/LIB.DAT: No such file or directory\n", {}},
      {"a folder", {{"LIB/", {}}}, {"lib"}, 1, "", "libinit: LIB: Is a directory\n", {{"LIB", {}}}},
      {"--if-missing, missing",
       {},
       {"--if-missing", "lib.dat"},
       0,
       "LIB.DAT: created a new routine library\n",
       "",
       {{"LIB.DAT", library}}},
      {"--if-missing, sound",
       {{"LIB.DAT", library}},
       {"--if-missing", "lib.dat"},
       0,
       "LIB.DAT: already a routine library; nothing changed\n",
       "",
       {{"LIB.DAT", library}}},
      {"--if-missing, foreign",
       {{"LIB.DAT", foreign}},
       {"lib.dat", "--if-missing"},
       1,
       "",
       "libinit: LIB.DAT: exists and is not a routine library\n",
       {{"LIB.DAT", foreign}}},
      {"--if-missing, part of one",
       {{"LIB.DAT", part}},
       {"--if-missing", "lib.dat"},
       1,
       "",
       "libinit: LIB.DAT: exists and is not a sound routine library: the bitmap block is missing: the file is 2000 "
       "bytes long\n",
       {{"LIB.DAT", part}}},
      {"--if-missing, a folder",
       {{"LIB/", {}}},
       {"--if-missing", "lib"},
       1,
       "",
       "libinit: LIB: exists and is not a regular file\n",
       {{"LIB", {}}}},
      {"a dry run", {}, {"-n", "lib.dat"}, 0, "LIB.DAT: would create a new routine library\n", "", {}},
      {"a dry run, a missing folder",
       {},
       {"-n", "nodir/lib.dat"},
       1,
       "",
       "libinit: nodir/LIB.DAT: No such file or directory\n",
       {}},
      {"a dry run, a name refused", {}, {"-n", "a+b.dat"}, 1, "", "libinit: A+B.DAT: invalid file name\n", {}},
      {"a dry run, existing",
       {{"LIB.DAT", foreign}},
       {"--dry-run", "lib.dat"},
       1,
       "",
       "libinit: LIB.DAT: " + exists,
       {{"LIB.DAT", foreign}}},
      {"a dry run, --if-missing, sound",
       {{"LIB.DAT", library}},
       {"-n", "--if-missing", "lib.dat"},
       0,
       "LIB.DAT: already a routine library; nothing changed\n",
       "",
       {{"LIB.DAT", library}}},
      {"a dry run, --if-missing, missing",
       {},
       {"-n", "--if-missing", "lib.dat"},
       0,
       "LIB.DAT: would create a new routine library\n",
       "",
       {}},
  };
  for (const libinit_case& c : cases) {
    SCOPED_TRACE(c.what + ":" + joined(c.arguments));
    scratch_dir dir;
    // The map hands out its names in sorted order, so "lib/" comes before "lib/x" and a folder is
    // there before a file is written into it. A nested folder needs its parent listed as a row
    // entry of its own, since one level is made at a time.
    for (const auto& [name, content] : c.before) {
      if (name.ends_with('/')) {
        std::filesystem::create_directory(dir / name);
      } else {
        write_file(dir / name, content);
      }
    }
    // These answers would make ROUTINES.DAT if the program asked its questions in spite of the
    // path, and the listing below would then show a file too many.
    const program_run run = run_in(dir, "libinit", c.arguments, "y\n\n");
    EXPECT_EQ(c.exit_code, run.exit_code);
    EXPECT_TRUE(same_bytes(c.output, run.output));
    EXPECT_EQ(c.errors, run.errors);
    const std::map<std::string, bytes> after = files_in(dir);
    // Equal counts, together with each expected name being found below, mean that the two sets of
    // names are the same, so an unexpected file cannot slip by.
    EXPECT_EQ(c.after.size(), after.size());
    for (const auto& [name, content] : c.after) {
      // This has to stop the test, because at() on the next line throws for a name that is not
      // there. Rows after the failing one are then not run.
      ASSERT_TRUE(after.count(name)) << name;
      EXPECT_TRUE(same_bytes(content, after.at(name))) << name;
    }
  }
}
