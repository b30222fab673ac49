#include "libinit/libinit_run.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "dos/file.h"
#include "dos/process.h"
#include "dos/report.h"
#include "libinit/library_blocks.h"

using namespace std::string_view_literals;

namespace {

// Messages end at the console's '$' sentinel.
constexpr std::string_view banner_before_version = "\r\n\nLIBINIT.EXE  version "sv;
constexpr std::string_view banner_after_version = "\0\r\n$"sv;
constexpr auto banner_text = [] {
  std::array<char, banner_before_version.size() + version_text.size() + banner_after_version.size()> text{};
  auto out = std::copy(banner_before_version.begin(), banner_before_version.end(), text.begin());
  out = std::copy(version_text.begin(), version_text.end(), out);
  std::copy(banner_after_version.begin(), banner_after_version.end(), out);
  return text;
}();
constexpr std::string_view banner{banner_text.data(), banner_text.size()};

constexpr std::string_view yes_no_question = "\r\nDo you want to create a new library file (Y/N) ? $";
constexpr std::string_view path_question =
    "\r\ndefault is ROUTINES.DAT in the current directory.\r\nEnter pathname of desired data file : $";
constexpr std::string_view file_exists_message = "\r\n\nFILE ALREADY EXISTS\r\n$";
constexpr std::string_view access_denied_message = "\r\ndirectory, volume_ID or existing R/O file\r\n$";
constexpr std::string_view too_many_files_message = "\r\n\nToo many open files\r\n$";
constexpr std::string_view invalid_path_message = "\r\n\nInvalid pathname\r\n\n$";
constexpr std::string_view created_message = "\r\n\nFILE HAS BEEN CREATED\r\n$";
constexpr std::string_view seek_error_message = "\r\n\n FATAL LSEEK ERROR - ABORTING$";
constexpr std::string_view write_refused_message = "\r\n\n-- File Write Error --\r\n\n$";
constexpr std::string_view disk_full_message = "\r\n\nDISK WRITE ERROR - CHECK FOR DISK FULL\r\n$";
constexpr std::string_view closing_message = "\r\n\nterminating LIBINIT.EXE\r\n\n$";

constexpr std::string_view default_path = "ROUTINES.DAT";
constexpr std::uint8_t yes_no_maximum = 10;
constexpr std::uint8_t path_maximum = 80;
constexpr std::uint8_t yes_letter = 'Y';

// The one console input record: maximum, count, then room for the longest
// answer and its carriage return.
std::array<std::uint8_t, line_record_text + path_maximum> line_buffer{};
dos_handle library_handle = dos_handle::none;
std::uint16_t current_block = 0;
bool library_made = false;
std::string_view library_path;  // the path the library is being made under

constexpr int exit_created = 0;
constexpr int exit_not_created = 1;

enum class existence : std::uint8_t {
  found,
  access_denied,
  too_many_open_files,
  not_found,  // and every other refusal: the creation decides
};

enum class creation : std::uint8_t {
  created,
  name_taken,  // a file of that name appeared after the existence test
  refused,
};

void reset_state() {
  line_buffer.fill(0);
  library_handle = dos_handle::none;
  current_block = 0;
  library_made = false;
  library_path = {};
  clear_block_buffer();
}

std::uint8_t answer_count() { return line_buffer[line_record_count]; }

// The answer up to its zero byte, as MS-DOS takes a path: a typed zero ends it.
std::string_view answer_text() {
  const std::string_view typed(reinterpret_cast<const char*>(line_buffer.data() + line_record_text), answer_count());
  return typed.substr(0, typed.find('\0'));
}

bool answer_is_yes() { return answer_count() != 0 && line_buffer[line_record_text] == yes_letter; }

std::string_view answered_path() { return answer_count() == 0 ? default_path : answer_text(); }

existence test_existence(std::string_view path) {
  const open_result opened = dos_open(path);
  switch (opened.error) {
    case dos_error::none:
      dos_close(opened.handle);  // nothing was read or written, so its outcome cannot matter
      return existence::found;
    case dos_error::access_denied:
      dos_report_last_error(path);
      return existence::access_denied;
    case dos_error::too_many_open_files:
      dos_report_last_error(path);
      return existence::too_many_open_files;
    default:
      return existence::not_found;
  }
}

// MS-DOS's create would truncate a file that appeared since the existence
// test; ours never replaces one. The library is built with no name and
// gets it only once it is whole on disk, so no ending leaves part of one.
creation create_library(std::string_view path) {
  const open_result made = dos_create_unnamed(path);
  if (made.error == dos_error::file_exists) return creation::name_taken;
  if (made.error != dos_error::none) {
    dos_report_last_error(path);
    return creation::refused;
  }
  library_handle = made.handle;
  return creation::created;
}

void discard_library() {
  dos_close(library_handle);
  library_handle = dos_handle::none;
}

void write_library() {
  current_block = header_block;
  build_header_block();
  write_block();
  current_block = bitmap_block;
  build_bitmap_block();
  write_block();
  current_block = p_block;
  build_p_block();
  write_block();
}

// The name comes last: after the data is on disk, and never over a file
// that appeared meanwhile.
creation name_library(std::string_view path) {
  if (dos_flush(library_handle) != dos_error::none || dos_break_noted()) return creation::refused;
  const dos_error named = dos_name_file(library_handle, path);
  if (named == dos_error::file_exists) return creation::name_taken;
  if (named != dos_error::none) return creation::refused;
  if (dos_flush_directory_of(path) == dos_error::none) return creation::created;
  // Told as a failure, so it must not stay.
  dos_remove(path);
  return creation::refused;
}

// End of input is no answer at all, never an empty one; a script's answer
// longer than its field is never cut into a shorter one.
bool read_whole_answer(std::uint8_t maximum) {
  const line_outcome got = read_upper_line(maximum);
  if (got == line_outcome::too_long)
    dos_report("standard input",
               "answer longer than the " + std::to_string(maximum - 1) + " characters this question takes");
  return got == line_outcome::line;
}

}  // namespace

line_outcome read_upper_line(std::uint8_t maximum) {
  line_buffer[line_record_max] = maximum;
  const line_outcome got = dos_read_buffered_line(line_buffer);
  if (got != line_outcome::line) return got;
  const std::size_t end = line_record_text + std::min<std::size_t>(answer_count(), line_buffer.size() - line_record_text - 1);
  for (std::size_t at = line_record_text; at < end; ++at)
    if (line_buffer[at] >= 'a' && line_buffer[at] <= 'z') line_buffer[at] = static_cast<std::uint8_t>(line_buffer[at] - ('a' - 'A'));
  line_buffer[end] = 0;
  return line_outcome::line;
}

void seek_block() {
  const std::uint32_t position = std::uint32_t{current_block} * block_size;
  const io_result sought = dos_seek(library_handle, static_cast<std::int32_t>(position));
  if (sought.error != dos_error::none || sought.count < 0) {
    dos_report_last_error(library_path);
    dos_print_message(seek_error_message);
    terminate_run();
  }
}

void write_block() {
  seek_block();
  const io_result written = dos_write(library_handle, block_buffer());
  if (written.error != dos_error::none || written.count < 0) {
    dos_report_last_error(library_path);
    dos_print_message(write_refused_message);
    terminate_run();
  }
  if (written.count < static_cast<std::int64_t>(block_size)) {
    dos_report_last_error(library_path);
    dos_print_message(disk_full_message);
    terminate_run();
  }
}

void terminate_run() {
  dos_print_message(closing_message);
  dos_exit(library_made ? exit_created : exit_not_created);
}

void run_libinit() {
  reset_state();
  dos_print_message(banner);
  for (;;) {
    dos_print_message(yes_no_question);
    if (!read_whole_answer(yes_no_maximum) || !answer_is_yes()) terminate_run();
    dos_print_message(path_question);
    if (!read_whole_answer(path_maximum)) terminate_run();
    const std::string_view path = answered_path();
    library_path = path;
    switch (test_existence(path)) {
      case existence::found:
        dos_print_message(file_exists_message);
        continue;
      case existence::access_denied:
        dos_print_message(access_denied_message);
        continue;
      case existence::too_many_open_files:
        dos_print_message(too_many_files_message);
        terminate_run();
      case existence::not_found:
        break;
    }
    switch (create_library(path)) {
      case creation::name_taken:
        dos_print_message(file_exists_message);
        continue;
      case creation::refused:
        dos_print_message(invalid_path_message);
        continue;
      case creation::created:
        break;
    }
    dos_print_message(created_message);
    dos_defer_breaks();
    write_library();
    const creation named = name_library(path);
    if (named != creation::created) discard_library();
    dos_resume_breaks();
    if (named == creation::name_taken) {
      dos_print_message(file_exists_message);
      continue;
    }
    if (named == creation::refused) {
      dos_report_last_error(path);
      dos_print_message(write_refused_message);
      terminate_run();
    }
    library_made = true;
    // The file is left open; the process's end closes it.
    terminate_run();
  }
}
