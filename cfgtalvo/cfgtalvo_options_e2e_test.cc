// cfgtalvo's options on the built program and real files: each --set
// against the dialogue making the same change, --show and --json fed back
// through --import, the usage errors, the dry runs and the refusals.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/fixtures/test_executable.h"
#include "tests/support/byte_compare.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

using fixtures::executable::block_at;
using fixtures::executable::put_block;
using fixtures::executable::put_text;
using fixtures::executable::stored_path_end;
using fixtures::executable::test_executable;

using bytes = std::vector<std::uint8_t>;

// A bare name works because each run starts inside its scratch directory. Messages begin with the
// name as it was given, so the tests build their expected output from it.
const std::string exe = "TALVO.EXE";
// Ends the messages of usage errors, which exit with 2. Refusals that exit with 1 come without it.
const std::string try_help = "; try 'cfgtalvo --help'\n";

// Runs the program inside dir. With no arguments it holds the dialogue, which reads input; the
// option runs leave input empty.
program_run cfgtalvo(const scratch_dir& dir, std::vector<std::string> arguments, const std::string& input = {}) {
  run_options options = in(dir);
  options.arguments = std::move(arguments);
  return run_program("cfgtalvo", input, options);
}

// A missing file comes back as no bytes, so a comparison fails with a message instead of
// dereferencing an empty optional.
bytes file_in(const scratch_dir& dir, const std::string& name = exe) { return read_file(dir / name).value_or(bytes{}); }

void write_text(const std::string& path, std::string_view text) { write_file(path, as_bytes(text)); }

// The test executable with the zero byte after its pathname, as every
// dialogue run leaves it: no value in it is one an editor could not write.
bytes edited_once() {
  bytes file = test_executable();
  file[block_at + stored_path_end] = 0;
  return file;
}

// Values no editor writes, one in most settings.
bytes odd_values() {
  bytes file = edited_once();
  put_block(file, 28, {0, 0});  // partition 0
  put_block(file, 5, {99});     // I/O drive code 99
  put_block(file, 6, {9});      // clear screen length 9
  put_block(file, 13, {200});   // 200 digits
  // The field has no place for a dot, so one inside it is odd. It sits at index 5, offset 37 of
  // the block, which is the byte 26929 that --show names.
  put_text(file, 32, "TALVO.ERMSG");
  // Offset 103 says whether a command is defined, 104 is its length, and the text starts at 105
  // and ends with a carriage return, the 13 here.
  put_block(file, 103, {255, 0, 13});  // typed empty, not deleted
  put_block(file, 362, {200});         // the pathname's maximum
  return file;
}

// Values at their edges that an editor does write.
bytes edge_values() {
  bytes file = edited_once();
  put_block(file, 6, {0});            // clear screen undefined
  put_block(file, 30, {254});         // error drive *
  put_text(file, 32, "           ");  // the blank name
  put_block(file, 103, {1, 6});       // a command with odd bytes
  // Six characters, matching the length 6 at offset 104, then the closing carriage return. The
  // byte 1, the byte E9 and the trailing space must all come through --show and --import unharmed.
  put_text(file, 105, "\x01 \xE9$\\ \r");
  // Length 0 at 363 and the closing zero at 364, where the text would start.
  put_block(file, 363, {0, 0});  // an empty pathname
  // Shown as plain "on", so importing that "on" must count as no change and leave the 7 instead of
  // writing a 1.
  put_block(file, 361, {7});     // Control-C on as 7
  return file;
}

// Every file event in one directory while a run goes on.
struct directory_watch {
  // Owns the inotify descriptor. Events queue up from construction on, so create the watch after
  // the files a test prepares, or their creation is counted as well.
  int fd = -1;
  // Non-blocking, so that events() can drain the queue and return; a blocking read would hang once
  // nothing is left.
  explicit directory_watch(const scratch_dir& dir) : fd(inotify_init1(IN_NONBLOCK)) {
    // Plain reads and closes are not asked for: a run that just reads the executable leaves OPEN
    // and no more.
    inotify_add_watch(fd, dir.path.c_str(), IN_OPEN | IN_MODIFY | IN_CREATE | IN_DELETE | IN_ATTRIB);
  }
  ~directory_watch() { close(fd); }
  // A copy would close the same descriptor a second time.
  directory_watch(const directory_watch&) = delete;
  directory_watch& operator=(const directory_watch&) = delete;
  // The events since the last call, as "OPEN name" words.
  std::string events() const {
    std::string seen;
    std::array<char, 4096> buffer{};
    for (;;) {
      const ssize_t n = read(fd, buffer.data(), buffer.size());
      // An empty queue makes the read fail with EAGAIN, which is the normal way out of the loop.
      if (n <= 0) return seen;
      // One read can return several records of different sizes, each a fixed header followed by
      // len bytes of name.
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer.data() + at);
        // The first matching bit names the event; creation, deletion and attribute changes all
        // become OTHER.
        seen += (e->mask & IN_OPEN) ? "OPEN " : (e->mask & IN_MODIFY) ? "MODIFY " : "OTHER ";
        // len is 0 when the event is about the watched directory itself. Otherwise the name is
        // padded with zeros, and the string stops at the first.
        seen += (e->len > 0 ? std::string(e->name) : std::string("(dir)")) + " ";
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  }
};

// The dialogue's answers after the path, one line per editor unless the
// change takes more; an empty line passes an editor by.
struct editor_answers {
  // Indexed by the editor enum. Left empty, a line keeps that editor's value, so a case needs to
  // fill in just what it changes.
  std::array<std::string, 10> lines{};
  std::string input() const {
    std::string in = exe + "\n";
    for (const std::string& line : lines) in += line + "\n";
    return in;
  }
};

// In the order the dialogue asks, since the values index editor_answers::lines. Moving one would
// send its answer to another question. Unscoped so that they convert to an index without a cast.
enum editor : std::uint8_t { partition, io, path, error_drive, error_file, clear, autoexec, ctrl_c, ctrl_g, digits };

// The same change twice: as --set arguments, and as the dialogue's answers. An answer may hold
// line breaks where its editor asks more than one question, such as "y\n2\n0\n255" for two clear
// screen codes.
struct parity_case {
  std::vector<std::string> sets;
  std::vector<std::pair<editor, std::string>> answers;
};

}  // namespace

// Makes each change in two fresh copies of the fixture, one by --set and one by the dialogue, and
// expects equal files. The dialogue serves as the reference, so no block offsets are spelled out
// per case.
TEST(cfgtalvo_options, each_set_writes_the_bytes_the_dialogue_writes) {
  // The last answer gets its line break from editor_answers::input(), so "y\n" becomes "y" and an
  // empty pathname. For an empty auto_execute the second y confirms deleting the command; without
  // it the command would stay defined but empty.
  const std::vector<parity_case> cases{
      {{"partition_size=40000"}, {{partition, "40000"}}},
      {{"partition_size=00001"}, {{partition, "00001"}}},
      {{"io_drive=p"}, {{io, "p"}}},
      {{"routine_file_path=c:\\new\\lib.dat"}, {{path, "y\nc:\\new\\lib.dat"}}},
      {{"routine_file_path=a"}, {{path, "y\na"}}},
      {{"routine_file_path="}, {{path, "y\n"}}},
      {{"error_message_drive=*"}, {{error_drive, "*"}}},
      {{"error_message_file=err.msg"}, {{error_file, "y\nerr.msg"}}},
      {{"error_message_file=x y.z!"}, {{error_file, "y\nx y.z!"}}},
      {{"error_message_file=."}, {{error_file, "y\n."}}},
      {{"clear_screen=1BH,12,0ffh"}, {{clear, "y\n3\n1BH\n12\n0ffh"}}},
      {{"clear_screen=7"}, {{clear, "y\n1\n7"}}},
      {{"auto_execute=SET X=1 ; $ \\"}, {{autoexec, "y\nSET X=1 ; $ \\"}}},
      {{"auto_execute="}, {{autoexec, "y\n\ny"}}},
      {{"control_c_breaking=off"}, {{ctrl_c, "y"}}},
      {{"control_g_talk_through=yes"}, {{ctrl_g, "y"}}},
      {{"significant_digits=14"}, {{digits, "14"}}},
      {{"significant_digits=1", "io_drive=A", "partition_size=1", "routine_file_path=x", "error_message_drive=B",
        "error_message_file=A.B", "clear_screen=0,255", "auto_execute=GO", "control_c_breaking=false",
        "control_g_talk_through=1"},
       {{partition, "1"},
        {io, "A"},
        {path, "y\nx"},
        {error_drive, "B"},
        {error_file, "y\nA.B"},
        {clear, "y\n2\n0\n255"},
        {autoexec, "y\nGO"},
        {ctrl_c, "y"},
        {ctrl_g, "y"},
        {digits, "1"}}},
  };
  for (const parity_case& c : cases) {
    SCOPED_TRACE(c.sets.front());
    scratch_dir by_option;
    scratch_dir by_dialogue;
    write_file(by_option / exe, test_executable());
    write_file(by_dialogue / exe, test_executable());
    std::vector<std::string> arguments;
    // Each setting gets a --set of its own; the option takes one NAME=VALUE.
    for (const std::string& s : c.sets) arguments.insert(arguments.end(), {"--set", s});
    arguments.push_back(exe);
    const program_run set = cfgtalvo(by_option, arguments);
    EXPECT_EQ(0, set.exit_code) << set.errors;
    EXPECT_EQ("", set.errors);
    // The count is of settings that differ from what the file held, so each value in the cases has
    // to differ from the fixture's.
    const std::string count = c.sets.size() == 1 ? "1 setting" : std::to_string(c.sets.size()) + " settings";
    EXPECT_EQ(exe + ": " + count + " changed\n", set.output);

    editor_answers answers;
    // Whether this case changes the pathname. If so, --set must leave the same zero as the
    // dialogue, and that byte is compared like the rest.
    bool names_path = false;
    for (const auto& [which, text] : c.answers) {
      answers.lines[which] = text;
      names_path = names_path || which == path;
    }
    const program_run dialogue = cfgtalvo(by_dialogue, {}, answers.input());
    // Fatal, because a dialogue that broke off saves nothing and its file would be no reference.
    ASSERT_EQ(0, dialogue.exit_code) << escaped(dialogue.output);

    bytes expected = file_in(by_dialogue);
    const bytes before = test_executable();
    // The fixture must hold something other than zero here, or the special treatment below would
    // prove nothing.
    ASSERT_NE(0, before[block_at + stored_path_end]);
    if (!names_path) {
      // Only the dialogue's pathname editor writes the zero after the pathname.
      EXPECT_EQ(0, expected[block_at + stored_path_end]);
      // Puts the old byte back into the expected file: --set of other settings has to leave it
      // alone.
      expected[block_at + stored_path_end] = before[block_at + stored_path_end];
    }
    EXPECT_TRUE(same_bytes(expected, file_in(by_option)));
  }
}

// Settings are compared by the value stored, not by spelling: 1BH,91 is the 27,91 already there,
// and c is the drive C. The second half goes on with the same file, which the first run must have
// left as it was.
TEST(cfgtalvo_options, what_is_held_already_is_not_written_and_what_no_dialogue_does) {
  scratch_dir dir;
  write_file(dir / exe, test_executable());
  // The values the block holds, in other forms than --show prints.
  const program_run same = cfgtalvo(
      dir, {"--set", "partition_size=32768", "--set", "io_drive=c", "--set", "clear_screen=1BH,91", "--set",
            "control_c_breaking=ON", "--set", "error_message_file=talvoerr.msg", "--set", "auto_execute=DO ^A", exe});
  EXPECT_EQ(exe + ": nothing changed\n", same.output);
  EXPECT_EQ(0, same.exit_code);
  EXPECT_TRUE(same_bytes(test_executable(), file_in(dir)));

  // The clear screen string made undefined: its length 0, its codes kept.
  const program_run undefined = cfgtalvo(dir, {"--set", "clear_screen=", exe});
  EXPECT_EQ(exe + ": 1 setting changed\n", undefined.output);
  bytes expected = test_executable();
  // Zero goes into the length at offset 6 alone; the codes from offset 7 on stay.
  put_block(expected, 6, {0});
  EXPECT_TRUE(same_bytes(expected, file_in(dir)));
}

// Checks the round trip twice: back into the same executable, where nothing may change, and into
// one with other values, where each value shown must arrive.
TEST(cfgtalvo_options, show_then_import_changes_nothing_and_carries_the_settings) {
  const std::vector<std::pair<std::string, bytes>> executables{
      {"as shipped", test_executable()},
      {"edited once", edited_once()},
      {"values no editor writes", odd_values()},
      {"values at their edges", edge_values()},
  };
  for (const auto& [what, file] : executables) {
    SCOPED_TRACE(what);
    for (const std::string form : {"--show", "--json"}) {
      SCOPED_TRACE(form);
      scratch_dir dir;
      write_file(dir / exe, file);
      const program_run shown = cfgtalvo(dir, {form, exe});
      ASSERT_EQ(0, shown.exit_code) << shown.errors;
      // Both forms are saved under the same name, so --import has to tell JSON from NAME=VALUE
      // lines by the content.
      write_text(dir / "talvo.conf", shown.output);
      const program_run imported = cfgtalvo(dir, {"--import", "talvo.conf", exe});
      // Holds for the odd values as well: --show turns them into comment lines and --json into
      // "raw" objects, and importing either leaves the setting alone.
      EXPECT_EQ(exe + ": nothing changed\n", imported.output) << shown.output << imported.errors;
      EXPECT_EQ(0, imported.exit_code);
      EXPECT_TRUE(same_bytes(file, file_in(dir)));

      // Into another executable: every value shown is carried, what no
      // editor writes is left as the other executable holds it.
      bytes other = edited_once();
      // I/O drive H, 3 digits and Control-C off, so that the import has something to change.
      put_block(other, 5, {7});
      put_block(other, 13, {3});
      put_block(other, 361, {0});
      write_file(dir / "NEW.EXE", other);
      const program_run carried = cfgtalvo(dir, {"--import", "talvo.conf", "NEW.EXE"});
      EXPECT_EQ(0, carried.exit_code) << carried.errors;
      const program_run old_lines = cfgtalvo(dir, {"--show", exe});
      const program_run new_lines = cfgtalvo(dir, {"--show", "NEW.EXE"});
      std::size_t from = 0;
      for (std::size_t end; (end = old_lines.output.find('\n', from)) != std::string::npos; from = end + 1) {
        // The line is taken with its line break. Without it "significant_digits=1" would also be
        // found in "significant_digits=14".
        const std::string line = old_lines.output.substr(from, end + 1 - from);
        // Comment lines carry no value, and the other executable may rightly hold something else
        // there.
        if (!line.starts_with("#")) {
          EXPECT_NE(std::string::npos, new_lines.output.find(line)) << line;
        }
      }
    }
  }
}

// Positions in the messages count from the start of the file, where the block begins at byte
// 26892: the partition size at offset 28 is byte 26920. The exception is "byte 103" in the
// auto-execute reason, which is an offset in the block. The pathname's maximum gets a line just
// because its value is odd.
TEST(cfgtalvo_options, show_prints_every_setting_and_a_comment_for_what_no_editor_writes) {
  scratch_dir dir;
  write_file(dir / exe, odd_values());
  const program_run run = cfgtalvo(dir, {"--show", exe});
  EXPECT_EQ(0, run.exit_code);
  EXPECT_TRUE(same_bytes(
      "# partition_size: 00 00 (bytes 26920 to 26921): partition size 0: its editor writes 1 to 65535\n"
      "# io_drive: 63 (byte 26897): I/O drive code 99: no drive (0 to 15 for A to P, 254 for *)\n"
      "routine_file_path=C:\\TALVO\\RTN.DAT\n"
      "# routine_file_path_max: C8 (byte 27254): routine-file pathname maximum 200: above 148, so a pathname typed "
      "with it could end past the block\n"
      "error_message_drive=D\n"
      "# error_message_file: 54 41 4C 56 4F 2E 45 52 4D 53 47 (bytes 26924 to 26934): error message file holds a dot, "
      "a lower-case letter, a carriage return, line feed or zero byte, which its editor never stores (byte 26929)\n"
      "# clear_screen: 09 1B 5B 32 4A 01 02 (bytes 26898 to 26904): clear screen length 9: more than the 6 codes it "
      "holds\n"
      "# auto_execute: FF 00 0D (bytes 26995 to 26997): auto-execute command defined but empty (byte 103 is 255: typed "
      "empty and not deleted)\n"
      "control_c_breaking=on\n"
      "control_g_talk_through=off\n"
      "# significant_digits: C8 (byte 26905): significant digits 200: its editor writes 1 to 14\n",
      run.output));

  // The same bytes as in the comments, here in decimal: 54 41 4C is 84,65,76. The pathname's
  // maximum has no member, as it is not a setting.
  const program_run json = cfgtalvo(dir, {"--json", exe});
  EXPECT_TRUE(
      same_bytes("{\"partition_size\":{\"raw\":[0,0]},\"io_drive\":{\"raw\":[99]},\"routine_file_path\":\"C:"
                 "\\\\TALVO\\\\RTN.DAT\","
                 "\"error_message_drive\":\"D\",\"error_message_file\":{\"raw\":[84,65,76,86,79,46,69,82,77,83,71]},"
                 "\"clear_screen\":{\"raw\":[9,27,91,50,74,1,2]},\"auto_execute\":{\"raw\":[255,0,13]},\"control_c_"
                 "breaking\":true,"
                 "\"control_g_talk_through\":false,\"significant_digits\":{\"raw\":[200]}}\n",
                 json.output));
}

// Two programs print the same block, and scripts that read one should be able to read the other.
// Both are run on the same file and compared as parsed values, so spacing and member order don't
// matter.
TEST(cfgtalvo_options, json_has_the_names_and_value_forms_talvoinfo_shows) {
  for (const bytes& file : {edited_once(), edge_values()}) {
    scratch_dir dir;
    write_file(dir / exe, file);
    const program_run ours = cfgtalvo(dir, {"--json", exe});
    run_options options = in(dir);
    options.arguments = {"--json", exe};
    const program_run theirs = run_program("talvoinfo", "", options);
    const auto settings = nlohmann::json::parse(ours.output);
    const auto shown = nlohmann::json::parse(theirs.output).at("settings");
    // Guards the loop below, which would pass on an empty object.
    EXPECT_EQ(10u, settings.size());
    // at() throws for a name talvoinfo lacks, which fails the test as well.
    for (const auto& [name, value] : settings.items()) EXPECT_EQ(shown.at(name), value) << name;
  }
}

// These are mistakes that show without looking at any file, so the program must report them before
// opening one. Status 2 and the --help hint set them apart from the refusals with status 1.
TEST(cfgtalvo_options, a_wrong_command_line_is_a_usage_error_and_opens_nothing) {
  // The problem starts with the argument at fault. Where two options clash, that is the later one:
  // "--show --json" blames --json. The exception is --dry-run, blamed for lacking a partner
  // wherever it stands.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"--frobnicate", exe}, "--frobnicate: unknown option"},
      {{"-x"}, "-x: unknown option"},
      {{exe}, exe + ": no job given (--show, --json, --set or --import)"},
      {{"--show"}, "--show: no executable named"},
      {{"--show", exe, "OTHER.EXE"}, "OTHER.EXE: one executable only"},
      {{"--show", "--json", exe}, "--json: does not go with --show"},
      {{"--set", "io_drive=A", "--import", "f", exe}, "--import: does not go with --set"},
      {{"--import", "f", "--import", "g", exe}, "--import: given twice"},
      {{"--show=x", exe}, "--show: takes no value"},
      {{"-n", "--show", exe}, "--dry-run: goes only with --set or --import"},
      {{"--help", exe}, "--help: takes nothing else"},
      {{"--version", "--show", exe}, "--show: does not go with --version"},
      {{"--set"}, "--set: needs NAME=VALUE"},
      {{"--import"}, "--import: needs a settings file"},
      {{"--set", "io_drive", exe}, "io_drive: must be NAME=VALUE"},
      {{"--set", "frobnicate=1", exe}, "frobnicate=1: unknown setting"},
      {{"--set", "IO_DRIVE=A", exe}, "IO_DRIVE=A: unknown setting"},
      {{"--set", "io_drive=A", "--set", "io_drive=B", exe}, "io_drive=B: given twice"},
      {{"--set", "partition_size=0", exe}, "partition_size=0: must be 1 to 65535, in at most 5 digits"},
      {{"--set", "partition_size=65536", exe}, "partition_size=65536: must be 1 to 65535, in at most 5 digits"},
      {{"--set", "partition_size=000001", exe}, "partition_size=000001: must be 1 to 65535, in at most 5 digits"},
      {{"--set", "partition_size=", exe}, "partition_size=: must be 1 to 65535, in at most 5 digits"},
      {{"--set", "partition_size= 1", exe}, "partition_size= 1: must be 1 to 65535, in at most 5 digits"},
      {{"--set", "significant_digits=15", exe}, "significant_digits=15: must be 1 to 14"},
      {{"--set", "significant_digits=0", exe}, "significant_digits=0: must be 1 to 14"},
      {{"--set", "significant_digits=009", exe}, "significant_digits=009: must be 1 to 14"},
      {{"--set", "io_drive=Q", exe}, "io_drive=Q: must be a drive letter A to P, or *"},
      {{"--set", "error_message_drive=", exe}, "error_message_drive=: must be a drive letter A to P, or *"},
      {{"--set", "io_drive=C:", exe}, "io_drive=C:: must be a drive letter A to P, or *"},
      {{"--set", "control_g_talk_through=maybe", exe},
       "control_g_talk_through=maybe: must be on or off (or yes/no, true/false, 1/0)"},
      {{"--set", "control_c_breaking=", exe}, "control_c_breaking=: must be on or off (or yes/no, true/false, 1/0)"},
      {{"--set", "error_message_file=", exe},
       "error_message_file=: must be a file name, NAME.EXT (\".\" for the blank "
       "name)"},
      {{"--set", "error_message_file=abcdefghi", exe},
       "error_message_file=abcdefghi: must be a name of up to 8 characters and an extension of up to 3 (NAME.EXT)"},
      {{"--set", "error_message_file=a.text", exe},
       "error_message_file=a.text: must be a name of up to 8 characters and an extension of up to 3 (NAME.EXT)"},
      {{"--set", "error_message_file=a.b.c", exe},
       "error_message_file=a.b.c: must be a name of up to 8 characters and an extension of up to 3 (NAME.EXT)"},
  };
  // Shared by the clear_screen cases. Among them are seven codes, one more than fit, an empty
  // place between commas, an H without digits and a space after a comma.
  const std::string codes_problem =
      ": must be 1 to 6 codes separated by commas, each 0 to 255 in decimal or in hexadecimal with a trailing H "
      "(27,91 or 1BH,5BH)";
  std::vector<std::pair<std::vector<std::string>, std::string>> all = cases;
  for (const std::string value : {"1,2,3,4,5,6,7", "256", "1G", "H", "1,,2", "1,", " 1", "1BH, 5BH"})
    all.push_back({{"--set", "clear_screen=" + value, exe}, "clear_screen=" + value + codes_problem});
  // One too many. The block is 512 bytes and the pathname starts at offset 364, which leaves 148,
  // and the closing zero takes one of them.
  const std::string long_path(148, 'P');
  all.push_back({{"--set", "routine_file_path=" + long_path, exe},
                 "routine_file_path=" + long_path + ": longer than the 147 characters the block holds"});
  // Again one past the limit of 254.
  const std::string long_command(255, 'C');
  all.push_back({{"--set", "auto_execute=" + long_command, exe},
                 "auto_execute=" + long_command + ": longer than the 254 characters the command takes"});
  // The line feed is shown as ^J and the carriage return below as ^M, so the message stays on one
  // line. Both are refused since a carriage return ends the stored command and a settings file has
  // one setting to a line.
  all.push_back(
      {{"--set", "auto_execute=A\nB", exe}, "auto_execute=A^JB: holds a carriage return, line feed or zero byte"});
  all.push_back({{"--set", "routine_file_path=A\rB", exe},
                 "routine_file_path=A^MB: holds a carriage return, line feed or zero byte"});

  for (const auto& [arguments, problem] : all) {
    // Some cases have a single argument, so the second is looked at only after checking the size.
    SCOPED_TRACE(arguments.front() + " " + (arguments.size() > 1 ? arguments[1] : ""));
    scratch_dir dir;
    write_file(dir / exe, test_executable());
    // A settings file that would import well, so the --import cases can fail for their command
    // line alone.
    write_text(dir / "f", "io_drive=A\n");
    // Made after both files are written and before the run, so any event seen comes from the
    // program.
    const directory_watch watch(dir);
    const program_run run = cfgtalvo(dir, arguments);
    EXPECT_EQ(2, run.exit_code);
    EXPECT_EQ("", run.output);
    EXPECT_TRUE(same_bytes("cfgtalvo: " + problem + try_help, run.errors));
    // Stricter than comparing the file: even opening it to read would show up here.
    EXPECT_EQ("", watch.events());
    EXPECT_TRUE(same_bytes(test_executable(), file_in(dir)));
  }
}

// Covers both spellings of the option, before and after the --set it goes with, and the counts a
// real run would give.
TEST(cfgtalvo_options, a_dry_run_checks_and_writes_nothing) {
  scratch_dir dir;
  write_file(dir / exe, test_executable());
  // The comment and the empty line are passed over, and 9 digits are what the fixture holds
  // already, so io_drive=E is the one change counted.
  write_text(dir / "talvo.conf", "# carried\n\nio_drive=E\nsignificant_digits=9\n");
  const struct {
    std::vector<std::string> arguments;
    std::string told;
  } cases[] = {
      {{"-n", "--set", "io_drive=E", "--set", "partition_size=1", exe}, "would change 2 settings"},
      {{"--set", "io_drive=E", "--dry-run", exe}, "would change 1 setting"},
      {{"--dry-run", "--set", "io_drive=C", exe}, "nothing would change"},
      {{"-n", "--import", "talvo.conf", exe}, "would change 1 setting"},
  };
  for (const auto& c : cases) {
    const directory_watch watch(dir);
    const program_run run = cfgtalvo(dir, c.arguments);
    EXPECT_EQ(0, run.exit_code) << run.errors;
    EXPECT_EQ(exe + ": " + c.told + "\n", run.output);
    // Opening the file is allowed here, as the values have to be compared. Watching for MODIFY
    // also catches a write of the same bytes, which the comparison below can't see.
    EXPECT_EQ(std::string::npos, watch.events().find("MODIFY"));
    EXPECT_TRUE(same_bytes(test_executable(), file_in(dir)));
  }
  // A dry run meets the refusals the real run meets.
  ::chmod((dir / exe).c_str(), 0444);
  // Run after the loop because the mode change is itself a file event and would stay in force for
  // later cases.
  const program_run read_only = cfgtalvo(dir, {"-n", "--set", "io_drive=E", exe});
  EXPECT_EQ(1, read_only.exit_code);
  EXPECT_EQ("", read_only.output);
  EXPECT_TRUE(read_only.errors.starts_with("cfgtalvo: " + exe + ": ")) << read_only.errors;
}

// Mistakes that come to light when a file is read: status 1, nothing on standard output, the
// reason on standard error and the executable unchanged.
TEST(cfgtalvo_options, refusals_give_status_1_a_reason_and_leave_the_file) {
  struct refusal {
    std::string what;
    bytes file;
    std::vector<std::string> arguments;
    std::string reason;  // standard error, after "cfgtalvo: "
  };
  bytes other_version = test_executable();
  // The version tag is three characters at offset 15 of the block. Reading is refused as well as
  // writing, since another version may not keep its settings at these offsets.
  put_text(other_version, 15, "6.0");
  bytes short_maximum = edited_once();
  // The maximum counts the closing zero, so 11 allows 10 characters. C:\ROUTINES.DAT has 15: short
  // enough for the block's 147, so it passes the command line check and is refused once this
  // executable has been read.
  put_block(short_maximum, 362, {11});  // 10 characters
  // Errors in a settings file begin with that file's name. Plain lines add a line number, counted
  // with comments included, hence bad.conf:3; JSON problems name the member instead, or the
  // parser's position.
  const std::vector<refusal> cases{
      {"another version, --show",
       other_version,
       {"--show", exe},
       exe + ": version tag is not \"5.4\": an incompatible executable\n"},
      {"another version, --set",
       other_version,
       {"--set", "io_drive=A", exe},
       exe + ": version tag is not \"5.4\": an incompatible executable\n"},
      {"a block cut short",
       test_executable(block_at + 100),
       {"--json", exe},
       exe + ": the file ends inside the configuration block (bytes 26892 to 27403)\n"},
      {"no such executable",
       test_executable(),
       {"--set", "io_drive=A", "NONE.EXE"},
       "NONE.EXE: No such file or directory\n"},
      {"a pathname past this executable's maximum",
       short_maximum,
       {"--set", "routine_file_path=C:\\ROUTINES.DAT", exe},
       exe + ": routine_file_path: longer than the 10 characters this executable's pathname takes\n"},
      {"no settings file", test_executable(), {"--import", "none.conf", exe}, "none.conf: No such file or directory\n"},
      {"a line that is no setting",
       test_executable(),
       {"--import", "bad.conf", exe},
       "bad.conf:3: significant_digits=15: must be 1 to 14\n"},
      {"JSON that does not parse",
       test_executable(),
       {"--import", "bad.json", exe},
       "bad.json: not valid JSON: parse error at line 1, column 13: syntax error while parsing value - unexpected "
       "end of input; expected '[', '{', or a literal\n"},
      {"a JSON value of the wrong kind",
       test_executable(),
       {"--import", "kind.json", exe},
       "kind.json: control_c_breaking: must be true or false\n"},
      {"a JSON value out of range",
       test_executable(),
       {"--import", "range.json", exe},
       "range.json: partition_size: must be 1 to 65535, in at most 5 digits\n"},
      {"an unknown JSON member",
       test_executable(),
       {"--import", "name.json", exe},
       "name.json: io_drive_code: unknown setting\n"},
  };
  // Each case gets all the settings files, though it names one at most.
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    write_file(dir / exe, c.file);
    // The first line is a good setting that would change the file. As the file must stay the same,
    // nothing may be written before all lines are checked.
    write_text(dir / "bad.conf", "io_drive=A\n# a comment\nsignificant_digits=15\n");
    // Twelve characters and then the end, which is why the parser complains about column 13.
    write_text(dir / "bad.json", "{\"io_drive\":");
    // White space before the brace must not keep the file from being taken as JSON. The text "on"
    // suits a plain line, but JSON wants true or false.
    write_text(dir / "kind.json", " \n{\"control_c_breaking\":\"on\"}");
    write_text(dir / "range.json", "{\"partition_size\":70000}");
    // The drive C is held already; it is the unknown second member that must stop the import.
    write_text(dir / "name.json", "{\"io_drive\":\"C\",\"io_drive_code\":2}");
    const program_run run = cfgtalvo(dir, c.arguments);
    EXPECT_EQ(1, run.exit_code);
    EXPECT_EQ("", run.output);
    EXPECT_TRUE(same_bytes("cfgtalvo: " + c.reason, run.errors));
    // Also checked where the command names NONE.EXE: the executable that does exist must not be
    // touched in its place.
    EXPECT_TRUE(same_bytes(c.file, file_in(dir)));
  }
}

// Showing needs read access alone. The change is refused with the program's own "Read-only file",
// so the result is the same for root, whom the system would let write.
TEST(cfgtalvo_options, a_read_only_executable_is_shown_but_not_changed) {
  scratch_dir dir;
  write_file(dir / exe, test_executable());
  ::chmod((dir / exe).c_str(), 0444);
  EXPECT_EQ(0, cfgtalvo(dir, {"--show", exe}).exit_code);
  const program_run set = cfgtalvo(dir, {"--set", "io_drive=A", exe});
  EXPECT_EQ(1, set.exit_code);
  EXPECT_EQ("cfgtalvo: " + exe + ": Read-only file\n", set.errors);
  EXPECT_TRUE(same_bytes(test_executable(), file_in(dir)));
}

TEST(cfgtalvo_options, help_lists_every_option_and_setting_and_version_says_which) {
  scratch_dir dir;
  const program_run help = cfgtalvo(dir, {"--help"});
  EXPECT_EQ(0, help.exit_code);
  // "--" is looked for with two spaces after it, since without them it would be found at the start
  // of any long option.
  for (const std::string word :
       {"--show", "--json", "--set NAME=VALUE", "--import FILE", "-n, --dry-run", "-h, --help", "-V, --version", "--  ",
        "partition_size=", "io_drive=", "routine_file_path=", "error_message_drive=", "error_message_file=",
        "clear_screen=", "auto_execute=", "control_c_breaking=", "control_g_talk_through=", "significant_digits=",
        "cfgtalvo(1)"})
    EXPECT_NE(std::string::npos, help.output.find(word)) << word;
  // The dialogue ends its lines with a carriage return and line feed; the help text, meant for
  // pipes and pagers, must have line feeds alone.
  EXPECT_EQ(std::string::npos, help.output.find('\r'));
  EXPECT_EQ(help.output, cfgtalvo(dir, {"-h"}).output);
  const program_run version = cfgtalvo(dir, {"--version"});
  // TALVO_VERSION comes from outside this source, so this test and the program have to be built
  // with the same value.
  EXPECT_EQ(std::string("cfgtalvo (TALVO file utilities) ") + TALVO_VERSION + "\n", version.output);
  EXPECT_EQ(version.output, cfgtalvo(dir, {"-V"}).output);
}

// After "--" a name that begins with a dash is taken as the executable; before it, -odd.exe would
// be read as an option.
TEST(cfgtalvo_options, double_dash_ends_the_options) {
  scratch_dir dir;
  write_file(dir / "-odd.exe", test_executable());
  const program_run run = cfgtalvo(dir, {"--set", "io_drive=A", "--", "-odd.exe"});
  EXPECT_EQ(0, run.exit_code) << run.errors;
  EXPECT_EQ("-odd.exe: 1 setting changed\n", run.output);
}
