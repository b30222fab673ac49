// The Win32 file services on a real (under Wine, a Linux) file system.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "dos/file.h"
#include "dos/host_error_win32.h"
#include "dos/process.h"
#include "dos/report.h"
#include "tests/support/byte_compare.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder under the temporary one, removed afterwards; paths in it
// are handed to the layer as a program would type them.
struct scratch_folder {
  fs::path path;
  scratch_folder() {
    // The process id keeps apart test processes running at once, and the counter the folders
    // within one process: the first ends in "-0", the next in "-1".
    static unsigned made = 0;
    path =
        fs::temp_directory_path() / ("talvo-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(made++));
    fs::create_directories(path);
  }
  // Windows does not delete a file marked read-only, so each entry's attributes are reset before
  // the folder is removed. The error code overload keeps a failed removal from throwing out of the
  // destructor.
  ~scratch_folder() {
    for (const auto& entry : fs::recursive_directory_iterator(path))
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
  // Lists what really lies in the folder, so a helper file left behind under another name shows up
  // too. Directory order is unspecified, so the callers compare at most one entry.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(path)) found.push_back(entry.path().filename().string());
    return found;
  }
};

// Binary mode keeps LF from becoming CR LF. The stream is a temporary, so the file is closed again
// before the caller opens it through the layer.
void write_whole(const std::string& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

// Gives nullopt when the file cannot be opened, which keeps a missing file distinct from an empty
// one.
std::optional<std::string> read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the text and requires the full count back, so a short write fails too. ASSERT_EQ needs a
// void function, and its failure leaves only this helper, not the calling test.
void put(dos_handle handle, std::string_view text) {
  const std::vector<std::uint8_t> data = as_bytes(text);
  ASSERT_EQ(static_cast<std::int64_t>(data.size()), dos_write(handle, data).count);
}

}  // namespace

TEST(win32_open, refuses_a_read_only_file_for_writing_but_reads_it) {
  scratch_folder dir;
  write_whole(dir / "RO.DAT", "keep");
  // Set through Win32 directly, so the refusal below rests on the file's real attribute and not on
  // the layer's own view of it.
  ASSERT_NE(0, SetFileAttributesW((dir.path / "RO.DAT").c_str(), FILE_ATTRIBUTE_READONLY));
  // The lower-case spelling finds the same file: access_denied rather than file_not_found shows
  // that it was matched.
  EXPECT_EQ(dos_error::access_denied, dos_open(dir / "ro.dat").error);
  const open_result reading = dos_open_for_reading(dir / "RO.DAT");
  ASSERT_EQ(dos_error::none, reading.error);
  // Larger than the file, so the count of 4 comes from the file's length and not from the
  // buffer's.
  std::array<std::uint8_t, 8> in{};
  EXPECT_EQ(4, dos_read(reading.handle, in).count);
  EXPECT_EQ(dos_error::none, dos_close(reading.handle));
  EXPECT_EQ("keep", read_whole(dir / "RO.DAT"));
}

TEST(win32_open, tells_the_refusals_apart) {
  scratch_folder dir;
  fs::create_directory(dir.path / "SUB");
  // A folder exists under this name, so the answer is a refusal and not a missing file.
  EXPECT_EQ(dos_error::access_denied, dos_open(dir / "SUB").error);
  EXPECT_EQ(dos_error::file_not_found, dos_open(dir / "MISSING.DAT").error);
  // Here the folder on the way is missing, not just the last part, which changes file_not_found
  // into path_not_found. The next check expects the same for creating, with a forward slash.
  EXPECT_EQ(dos_error::path_not_found, dos_open(dir / "MISSING\\X.DAT").error);
  EXPECT_EQ(dos_error::path_not_found, dos_create_new(dir / "MISSING/X.DAT").error);
  EXPECT_EQ(dos_error::invalid_handle, dos_close(static_cast<dos_handle>(99)));
}

TEST(win32_create_new, never_replaces_and_names_match_without_case) {
  scratch_folder dir;
  write_whole(dir / "routines.dat", "old");
  // Only the case differs, so the new name counts as taken, and the old content must survive the
  // attempt.
  EXPECT_EQ(dos_error::file_exists, dos_create_new(dir / "ROUTINES.DAT").error);
  EXPECT_EQ("old", read_whole(dir / "routines.dat"));

  const open_result made = dos_create_new(dir / "NEW.DAT");
  ASSERT_EQ(dos_error::none, made.error);
  put(made.handle, "abc");
  EXPECT_FALSE(dos_is_device(made.handle));
  EXPECT_EQ(dos_error::none, dos_flush(made.handle));
  EXPECT_EQ(dos_error::none, dos_close(made.handle));
  // Takes the file's path, not its folder's, and works after the handle is closed.
  EXPECT_EQ(dos_error::none, dos_flush_directory_of(dir / "NEW.DAT"));
  EXPECT_EQ("abc", read_whole(dir / "NEW.DAT"));
  // A new file must not come out read-only, or a later dos_open for writing would be refused.
  EXPECT_EQ(0u, GetFileAttributesW((dir.path / "NEW.DAT").c_str()) & FILE_ATTRIBUTE_READONLY);

  // Removal matches without case as well. The second call, with the original spelling, proves the
  // file is gone.
  EXPECT_EQ(dos_error::none, dos_remove(dir / "new.dat"));
  EXPECT_EQ(dos_error::file_not_found, dos_remove(dir / "NEW.DAT"));
}

TEST(win32_create_new, takes_typed_bytes_as_utf_8) {
  scratch_folder dir;
  // Joined by hand: std::filesystem would read the name in the ANSI code page.
  const open_result made = dos_create_new(dir.path.string() + "\\\xC3\x84RGER.DAT");  // "ÄRGER.DAT"
  ASSERT_EQ(dos_error::none, made.error);
  dos_close(made.handle);
  // Asked in UTF-16, past the layer's own conversion: the bytes C3 84 must have become the one
  // character U+00C4, not two characters of a code page.
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((dir.path / L"\u00C4RGER.DAT").c_str()));
}

TEST(win32_open, moves_within_a_file_and_never_truncates) {
  scratch_folder dir;
  open_result first = dos_create_new(dir / "database.dat");
  ASSERT_EQ(dos_error::none, first.error);
  put(first.handle, std::string_view("\x09\x08\x07\x06", 4));
  dos_close(first.handle);

  open_result again = dos_open(dir / "DATABASE.DAT");
  ASSERT_EQ(dos_error::none, again.error);
  // All 4 bytes are still there, so opening an existing file did not cut it.
  EXPECT_EQ(4, dos_file_length(again.handle).count);
  EXPECT_EQ(2, dos_seek(again.handle, 2).count);
  std::array<std::uint8_t, 8> in{};
  // From position 2 of 09 08 07 06 only two bytes remain, the first of them 7. The read after it
  // stands at the end and gives 0, which is no error.
  EXPECT_EQ(2, dos_read(again.handle, in).count);
  EXPECT_EQ(7, in[0]);
  EXPECT_EQ(0, dos_read(again.handle, in).count);
  EXPECT_EQ(-1, dos_seek(again.handle, -1).count);
  // Cutting back leaves the position alone, as ftruncate does.
  EXPECT_EQ(dos_error::none, dos_set_length(again.handle, 1));
  // Bytes 1 to 3 are asked for, which grows the file from 1 to 4. Not every file system can
  // reserve, so invalid_function is accepted and the length is then set by hand, leaving the same
  // state for the checks below.
  const dos_error reserved = dos_reserve(again.handle, 1, 3);
  EXPECT_TRUE(reserved == dos_error::none || reserved == dos_error::invalid_function);
  if (reserved == dos_error::invalid_function) {
    EXPECT_EQ(dos_error::none, dos_set_length(again.handle, 4));
  }
  EXPECT_EQ(4, dos_file_length(again.handle).count);
  // A reservation inside the file changes nothing.
  EXPECT_EQ(dos_error::none, dos_reserve(again.handle, 0, 2));
  // Bytes 0 and 1 lie within the 4 there are, so the length must neither grow nor shrink.
  EXPECT_EQ(4, dos_file_length(again.handle).count);
  dos_close(again.handle);
  // The first byte outlived the cut. The other three read as zeros, not as the old 08 07 06.
  EXPECT_EQ(std::string("\x09\0\0\0", 4), read_whole(dir / "database.dat"));
}

TEST(win32_unnamed, appears_only_when_named_and_never_replaces) {
  scratch_folder dir;
  open_result unnamed = dos_create_unnamed(dir / "LIB.DAT");
  ASSERT_EQ(dos_error::none, unnamed.error);
  put(unnamed.handle, "whole");
  // The content is written but the final name does not exist yet, so a reader can never meet a
  // half-written file under it.
  EXPECT_FALSE(read_whole(dir / "LIB.DAT").has_value());
  EXPECT_EQ(dos_error::none, dos_flush(unnamed.handle));
  ASSERT_EQ(dos_error::none, dos_name_file(unnamed.handle, dir / "LIB.DAT"));
  EXPECT_EQ(dos_error::none, dos_close(unnamed.handle));
  EXPECT_EQ("whole", read_whole(dir / "LIB.DAT"));
  // Exactly one entry: naming must not leave a second, temporary one beside it.
  EXPECT_EQ(std::vector<std::string>{"LIB.DAT"}, dir.names());
  // Attributes that suit a file still without its name must not stick to the finished one.
  EXPECT_EQ(0u,
            GetFileAttributesW((dir.path / "LIB.DAT").c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY));

  // The name is taken meanwhile: the file stays unnamed, and closing it
  // leaves only the one that was there.
  unnamed = dos_create_unnamed(dir / "LIB.DAT");
  ASSERT_EQ(dos_error::none, unnamed.error);
  put(unnamed.handle, "other");
  // The lower-case spelling collides with LIB.DAT, so the rule against replacing also ignores
  // case.
  EXPECT_EQ(dos_error::file_exists, dos_name_file(unnamed.handle, dir / "lib.dat"));
  EXPECT_EQ(dos_error::none, dos_close(unnamed.handle));
  EXPECT_EQ("whole", read_whole(dir / "LIB.DAT"));
  EXPECT_EQ(std::vector<std::string>{"LIB.DAT"}, dir.names());

  // A missing folder is told at creation, before any content is written, and not first when the
  // file is named.
  EXPECT_EQ(dos_error::path_not_found, dos_create_unnamed(dir / "NODIR\\LIB.DAT").error);
}

TEST(win32_unnamed, a_file_closed_unnamed_leaves_nothing) {
  scratch_folder dir;
  const open_result unnamed = dos_create_unnamed(dir / "DB.DAT");
  ASSERT_EQ(dos_error::none, unnamed.error);
  put(unnamed.handle, "half");
  EXPECT_EQ(dos_error::none, dos_close(unnamed.handle));
  // The whole folder is listed, not just DB.DAT looked up, so a leftover under any name would
  // fail.
  EXPECT_TRUE(dir.names().empty());
}

TEST(win32_lock, a_second_handle_is_refused_until_the_first_closes) {
  scratch_folder dir;
  write_whole(dir / "DATABASE.DAT", "0123456789");
  const open_result first = dos_open(dir / "DATABASE.DAT");
  // Both opens must succeed: opening alone excludes nobody, only dos_lock does.
  const open_result second = dos_open(dir / "DATABASE.DAT");
  ASSERT_EQ(dos_error::none, first.error);
  ASSERT_EQ(dos_error::none, second.error);
  // A length of 0 means from the offset to the end, here the whole file. Both handles belong to
  // one process, so the refusal below shows that a lock belongs to its handle.
  EXPECT_EQ(dos_error::none, dos_lock(first.handle, 0, 0));
  EXPECT_EQ(dos_error::lock_violation, dos_lock(second.handle, 0, 1));
  // "To the end, however far it grows": far past today's end too.
  EXPECT_EQ(dos_error::lock_violation, dos_lock(second.handle, 1'000'000'000'000, 1));
  dos_close(first.handle);
  // Closing the first handle gave up its lock without a separate unlock, so the range from byte 4
  // on is free.
  EXPECT_EQ(dos_error::none, dos_lock(second.handle, 4, 0));
  dos_close(second.handle);
}

// A typed MS-DOS name never reaches the device, as on Linux; a host path,
// as talvoinfo's operands are, does.
TEST(win32_device, the_null_device_is_a_device) {
  EXPECT_EQ(dos_error::path_not_found, dos_open("NUL").error);
  // An extension does not turn a device name into a file name: "nul.dat" is still refused, with
  // the path_not_found that apply_name_rules gives for devices.
  EXPECT_EQ(dos_error::path_not_found, dos_create_new("nul.dat").error);
  const open_result null_device = dos_open_host_path_for_reading("NUL");
  ASSERT_EQ(dos_error::none, null_device.error);
  EXPECT_TRUE(dos_is_device(null_device.handle));
  dos_close(null_device.handle);
}

TEST(win32_report, tells_each_reason_on_one_line_of_its_own) {
  scratch_folder dir;
  write_whole(dir / "RO.DAT", "");
  ASSERT_NE(0, SetFileAttributesW((dir.path / "RO.DAT").c_str(), FILE_ATTRIBUTE_READONLY));
  const HANDLE log = CreateFileW((dir.path / "ERR.TXT").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, log);
  const HANDLE standard_error = GetStdHandle(STD_ERROR_HANDLE);
  // Until the old handle is put back there is no ASSERT, since its early return would leave the
  // process writing its errors into the log.
  SetStdHandle(STD_ERROR_HANDLE, log);
  dos_start_up("probe");
  // Each failing open leaves the reason that the dos_report_last_error after it tells, so the
  // pairs must stay together.
  dos_open(dir / "MISSING.DAT");
  dos_report_last_error("MISSING.DAT");
  dos_open(dir / "RO.DAT");
  dos_report_last_error("RO.DAT");
  dos_report("X.DAT", "own reason");
  SetStdHandle(STD_ERROR_HANDLE, standard_error);
  CloseHandle(log);

  const std::string text = read_whole(dir / "ERR.TXT").value_or("");
  const std::string first = "probe: MISSING.DAT: ";
  const std::string rest = "probe: RO.DAT: Read-only file\nprobe: X.DAT: own reason\n";
  // Must be fatal: the substr below subtracts both lengths and relies on the two ends being there.
  ASSERT_TRUE(text.starts_with(first) && text.ends_with(rest)) << escaped(text);
  // The system's words for a missing file, without its full stop or CR LF.
  const std::string reason = text.substr(first.size(), text.size() - first.size() - rest.size());
  // The cut-out part still holds its line end, so a length of 1 would mean an empty reason.
  EXPECT_GT(reason.size(), 1u) << escaped(text);
  EXPECT_TRUE(reason.ends_with('\n') && reason.find('\r') == std::string::npos && !reason.ends_with(".\n"))
      << escaped(text);
}

TEST(dos_error_from_win32, keeps_the_low_codes_windows_shares_with_ms_dos) {
  // Several host codes fold into one: a sharing violation counts as access_denied, an invalid name
  // as path_not_found, and both disk-full codes as write_fault.
  const struct {
    DWORD host;
    dos_error dos;
  } cases[] = {
      {ERROR_SUCCESS, dos_error::none},
      {ERROR_FILE_NOT_FOUND, dos_error::file_not_found},
      {ERROR_PATH_NOT_FOUND, dos_error::path_not_found},
      {ERROR_INVALID_NAME, dos_error::path_not_found},
      {ERROR_TOO_MANY_OPEN_FILES, dos_error::too_many_open_files},
      {ERROR_ACCESS_DENIED, dos_error::access_denied},
      {ERROR_SHARING_VIOLATION, dos_error::access_denied},
      {ERROR_INVALID_HANDLE, dos_error::invalid_handle},
      {ERROR_LOCK_VIOLATION, dos_error::lock_violation},
      {ERROR_FILE_EXISTS, dos_error::file_exists},
      {ERROR_ALREADY_EXISTS, dos_error::file_exists},
      {ERROR_DISK_FULL, dos_error::write_fault},
      {ERROR_HANDLE_DISK_FULL, dos_error::write_fault},
      {ERROR_CALL_NOT_IMPLEMENTED, dos_error::invalid_function},
      {ERROR_CRC, dos_error::general_failure},
  };
  for (const auto& c : cases) {
    // Adds the host code to a failure's message, since all rows share one EXPECT_EQ.
    SCOPED_TRACE(c.host);
    EXPECT_EQ(c.dos, dos_error_from_win32(c.host));
  }
}
