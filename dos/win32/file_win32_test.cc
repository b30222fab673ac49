// The Win32 file services where they go beyond the contract that every
// implementation keeps (dos/contract): names in UTF-8, devices, reasons
// and the error mapping.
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
#include "dos/process.h"
#include "dos/report.h"
#include "dos/win32/host_error_win32.h"
#include "tests/support/byte_compare.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder under the temporary one, removed afterwards; paths in it
// are handed to the layer as a program would type them.
struct scratch_folder {
  fs::path path;
  scratch_folder() {
    static unsigned made = 0;
    path =
        fs::temp_directory_path() / ("talvo-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(made++));
    fs::create_directories(path);
  }
  ~scratch_folder() {
    for (const auto& entry : fs::recursive_directory_iterator(path))
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(path)) found.push_back(entry.path().filename().string());
    return found;
  }
};

void write_whole(const std::string& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

std::optional<std::string> read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(dos_handle handle, std::string_view text) {
  const std::vector<std::uint8_t> data = as_bytes(text);
  ASSERT_EQ(static_cast<std::int64_t>(data.size()), dos_write(handle, data).count);
}

}  // namespace

TEST(win32_create_new, takes_typed_bytes_as_utf_8) {
  scratch_folder dir;
  // Joined by hand: std::filesystem would read the name in the ANSI code page.
  const open_result made = dos_create_new(dir.path.string() + "\\\xC3\x84RGER.DAT");  // "ÄRGER.DAT"
  ASSERT_EQ(dos_error::none, made.error);
  dos_close(made.handle);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((dir.path / L"\u00C4RGER.DAT").c_str()));
}

// Without a console, nothing says which code page other bytes were typed
// in: they name no file.
TEST(win32_create_new, refuses_bytes_of_no_code_page_it_knows) {
  if (GetConsoleCP() != 0) GTEST_SKIP() << "run on a console";
  scratch_folder dir;
  const std::string name = dir.path.string() + "\\\x8ERGER.DAT";
  EXPECT_EQ(dos_error::path_not_found, dos_create_new(name).error);
  EXPECT_EQ(dos_error::path_not_found, dos_create_unnamed(name).error);
  EXPECT_EQ(dos_error::path_not_found, dos_open(name).error);
  EXPECT_TRUE(dir.names().empty());
}

// On a console, bytes that are not UTF-8 were typed in its input code
// page, which the programs' UTF-8 ANSI code page would not know. Run where
// there is a console (the console test runs it so) or one can be had.
TEST(win32_create_new, takes_other_typed_bytes_in_the_console_code_page) {
  const bool had_console = GetConsoleCP() != 0;
  if (!had_console && AllocConsole() == 0) GTEST_SKIP() << "no console to be had";
  const UINT was = GetConsoleCP();
  ASSERT_NE(0, SetConsoleCP(850));
  scratch_folder dir;
  const open_result made = dos_create_new(dir.path.string() + "\\\x8ERGER.DAT");  // code page 850: "ÄRGER.DAT"
  SetConsoleCP(was);
  if (!had_console) FreeConsole();
  ASSERT_EQ(dos_error::none, made.error);
  dos_close(made.handle);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((dir.path / L"\u00C4RGER.DAT").c_str()));
}

// A name that cannot be given is a refusal, and the file stays unnamed. A
// name of blanks is refused by the name rules Linux applies too, at the
// create as at the naming.
TEST(win32_unnamed, a_name_that_cannot_be_given_is_a_refusal) {
  scratch_folder dir;
  std::array<wchar_t, MAX_PATH> was{};
  GetCurrentDirectoryW(static_cast<DWORD>(was.size()), was.data());
  ASSERT_NE(0, SetCurrentDirectoryW(dir.path.c_str()));
  for (const char* name : {"   ", " "}) {
    SCOPED_TRACE(std::string("'") + name + "'");
    EXPECT_EQ(dos_error::path_not_found, dos_create_unnamed(name).error);
    const open_result unnamed = dos_create_unnamed("LIB.DAT");
    ASSERT_EQ(dos_error::none, unnamed.error);
    put(unnamed.handle, "whole");
    EXPECT_NE(dos_error::none, dos_name_file(unnamed.handle, name));
    EXPECT_EQ(dos_error::none, dos_close(unnamed.handle));
    EXPECT_TRUE(dir.names().empty());
  }
  SetCurrentDirectoryW(was.data());
}

// A typed MS-DOS name never reaches the device, as on Linux; a host path,
// as talvoinfo's operands are, does.
TEST(win32_device, the_null_device_is_a_device) {
  EXPECT_EQ(dos_error::path_not_found, dos_open("NUL").error);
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
  SetStdHandle(STD_ERROR_HANDLE, log);
  dos_start_up("probe");
  dos_open(dir / "MISSING.DAT");
  dos_report_last_error("MISSING.DAT");
  dos_open(dir / "RO.DAT");
  dos_report_last_error("RO.DAT");
  dos_report("X.DAT", "own reason");
  EXPECT_EQ(dos_error::general_failure, refusal_from_win32(ERROR_SUCCESS));
  dos_report_last_error("Y.DAT");
  // Held open by another program that shares it with nobody: MS-DOS's
  // access denied, and the reason in plain words.
  const HANDLE holder = CreateFileW((dir.path / "HELD.DAT").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, holder);
  EXPECT_EQ(dos_error::access_denied, dos_open(dir / "HELD.DAT").error);
  dos_report_last_error("HELD.DAT");
  CloseHandle(holder);
  SetStdHandle(STD_ERROR_HANDLE, standard_error);
  CloseHandle(log);

  const std::string text = read_whole(dir / "ERR.TXT").value_or("");
  const std::string first = "probe: MISSING.DAT: ";
  const std::string rest =
      "probe: RO.DAT: Read-only file\r\nprobe: X.DAT: own reason\r\nprobe: Y.DAT: " + std::string(no_host_reason) +
      "\r\nprobe: HELD.DAT: " + std::string(sharing_violation_reason) + "\r\n";
  ASSERT_TRUE(text.starts_with(first) && text.ends_with(rest)) << escaped(text);
  // The system's words for a missing file, without its full stop or its
  // own CR LF, on a line ended as every other.
  const std::string reason = text.substr(first.size(), text.size() - first.size() - rest.size());
  EXPECT_GT(reason.size(), 2u) << escaped(text);
  EXPECT_TRUE(reason.ends_with("\r\n") && reason.find_first_of("\r\n") == reason.size() - 2 &&
              !reason.ends_with(".\r\n"))
      << escaped(text);
}

TEST(dos_error_from_win32, keeps_the_low_codes_windows_shares_with_ms_dos) {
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
    SCOPED_TRACE(c.host);
    EXPECT_EQ(c.dos, dos_error_from_win32(c.host));
  }
}
