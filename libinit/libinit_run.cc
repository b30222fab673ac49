#include "libinit/libinit_run.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/console.h"
#include "dos/file.h"
#include "dos/name_rules.h"
#include "dos/process.h"
#include "dos/report.h"
#include "dos/step.h"
#include "dos/visible_text.h"
#include "formats/library_check.h"
#include "formats/partly_written.h"
#include "formats/unfinished_record.h"
#include "libinit/answers.h"
#include "libinit/block_io.h"
#include "libinit/library_image.h"

using namespace std::string_view_literals;

namespace libinit {
namespace {

// Messages end at the console's '$' sentinel.
constexpr std::string_view banner_before_version = "\r\n\nLIBINIT.EXE  version "sv;
constexpr std::string_view banner_after_version = "\0\r\n$"sv;
constexpr auto banner_text = [] {
  std::array<char, banner_before_version.size() + library_version_text.size() + banner_after_version.size()> text{};
  auto out = std::copy(banner_before_version.begin(), banner_before_version.end(), text.begin());
  out = std::copy(library_version_text.begin(), library_version_text.end(), out);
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

constexpr std::uint8_t yes_no_maximum = 10;
constexpr std::uint8_t path_maximum = 80;

constexpr int exit_created = 0;
constexpr int exit_unchanged = 0;  // by options: a sound library is there already, or a dry run
constexpr int exit_not_created = 1;

// One run's state; a run starts from `run = {}`.
struct run_state {
  // The one console input record: maximum, count, then room for the longest
  // answer and its carriage return.
  std::array<std::uint8_t, line_record_text + path_maximum> line_buffer{};
  dos_handle library = dos_handle::none;
  std::string_view library_path;  // the path the library is being made under
  // Where no file can be made without a name (FAT), the library is made
  // under its name while a record beside it, held, marks it unfinished.
  bool in_place = false;
  std::string record_path;
  dos_handle record = dos_handle::none;
  std::string given_path;  // by options: the path, its name folded
  std::array<std::uint8_t, library_head_size> head{};
  std::string_view write_failure;  // the message for a block write that failed
};

run_state run;

enum class existence : std::uint8_t {
  found,
  access_denied,
  too_many_open_files,
  not_found,     // and every other refusal: the creation decides
  path_missing,  // a folder of the path is missing, or a name refused: so will the creation be
};

enum class creation : std::uint8_t {
  created,
  name_taken,  // a file of that name appeared after the existence test
  refused,     // the creation was refused
  unsaved,     // the blocks are written, but the file could not be made to stay
  unwritten,   // a block write failed; run.write_failure tells it
};

void discard_library();

// The one way out: the closing message, then the exit status to give. A
// library made in place and not finished goes first.
int terminate_run(int status = exit_not_created) {
  if (run.in_place) discard_library();
  dos_print_message(closing_message);
  dos_resume_breaks();
  return status;
}

// Tells the host's reason for the library, then `message`, and ends the run.
int end_with_reason(std::string_view message) {
  dos_report_last_error(run.library_path);
  dos_print_message(message);
  return terminate_run();
}

// Reads one answer into the line buffer with `maximum` characters allowed,
// the closing carriage return included; folds a to z to upper case and puts
// a zero byte where the carriage return was.
line_outcome read_upper_line(std::uint8_t maximum) {
  run.line_buffer[line_record_max] = maximum;
  const line_outcome got = dos_read_buffered_line(run.line_buffer);
  if (got == line_outcome::line) fold_answer(run.line_buffer);
  return got;
}

// What the console is told of a block write that failed.
std::string_view write_failure_message(block_write failed) {
  switch (failed) {
    case block_write::seek_failed:
      return seek_error_message;
    case block_write::refused:
    case block_write::written:
      return write_refused_message;
    case block_write::cut_short:
      return disk_full_message;
  }
  return write_refused_message;
}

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
    case dos_error::path_not_found:
      return existence::path_missing;
    default:
      return existence::not_found;
  }
}

void release_record() {
  if (run.record != dos_handle::none) dos_close(run.record);
  run.record = dos_handle::none;
}

bool remove_record() {
  release_record();
  return dos_remove_lasting(run.record_path) == dos_error::none;
}

// The record of the library at `path`, open and locked, unless another run
// holds it or it is no plain file.
open_result open_record_unheld() {
  if (dos_entry_of(run.record_path) != dos_entry::file) return open_result{dos_handle::none, dos_error::access_denied};
  const open_result opened = dos_open_no_link(run.record_path);
  if (opened.error != dos_error::none) return opened;
  if (const dos_error locked = dos_lock(opened.handle, 0, 0); locked != dos_error::none) {
    dos_close(opened.handle);
    return open_result{dos_handle::none, locked};
  }
  return opened;
}

// A library that a killed run was making in place, with its record beside
// it and held by nobody, is removed: the path is free again. Gives whether
// it was.
bool remove_unfinished_library(std::string_view path) {
  run.record_path = unfinished_record_path(path);
  const open_result record = open_record_unheld();
  if (record.error != dos_error::none) return false;
  std::array<std::uint8_t, unfinished_record_size + 1> record_bytes{};
  const io_result got = dos_read(record.handle, record_bytes);
  dos_close(record.handle);
  const auto image = library_image();
  const std::optional<unfinished_record> decoded =
      got.error == dos_error::none
          ? decode_unfinished_record(std::span(record_bytes).first(static_cast<std::size_t>(got.count)))
          : std::nullopt;
  const unfinished_record meant = unfinished_record_of(image);
  if (!decoded || decoded->length != meant.length || decoded->checksum != meant.checksum) {
    dos_report(run.record_path, "marks " + std::string(path) +
                                    " unfinished, but is no record this libinit made: "
                                    "check the file, then remove the record");
    return false;
  }
  const open_result library = dos_open_for_reading(path);
  if (library.error != dos_error::none) return false;
  std::array<std::uint8_t, blocks_in_new_library * block_size + 1> now{};
  const io_result read = dos_read(library.handle, now);
  dos_close(library.handle);
  if (read.error != dos_error::none || !part_of(std::span(now).first(static_cast<std::size_t>(read.count)), image)) {
    dos_report(run.record_path, "marks " + std::string(path) +
                                    " unfinished, but the file is no part of a new "
                                    "library: check the file, then remove the record");
    return false;
  }
  if (dos_remove(path) != dos_error::none || dos_flush_directory_of(path) != dos_error::none || !remove_record())
    return false;
  dos_report(path, "removed the unfinished library a killed run left");
  return true;
}

// The record first, on disk and held; then the library under its name.
creation create_in_place(std::string_view path) {
  run.record_path = unfinished_record_path(path);
  // Left by a run killed before it made the library.
  if (const open_result stale = open_record_unheld(); stale.error == dos_error::none) {
    dos_close(stale.handle);
    if (!remove_record()) return creation::refused;
  }
  const open_result made = dos_create_new(run.record_path);
  if (made.error == dos_error::file_exists) return creation::name_taken;  // another run is making it
  if (made.error != dos_error::none) return creation::refused;
  run.record = made.handle;
  const unfinished_image image = encode_unfinished_record(unfinished_record_of(library_image()));
  if (dos_lock(run.record, 0, 0) != dos_error::none || !transferred_whole(dos_write(run.record, image), image.size()) ||
      dos_flush(run.record) != dos_error::none || dos_flush_directory_of(run.record_path) != dos_error::none) {
    remove_record();
    return creation::refused;
  }
  const open_result library = dos_create_new(path);
  if (library.error != dos_error::none) {
    remove_record();
    return library.error == dos_error::file_exists ? creation::name_taken : creation::refused;
  }
  run.library = library.handle;
  run.in_place = true;
  return creation::created;
}

// MS-DOS's create would truncate a file that appeared since the existence
// test; ours never replaces one. The library is built with no name and
// gets it only once it is whole on disk, so no ending leaves part of one.
creation create_library(std::string_view path) {
  const open_result made = dos_create_unnamed(path);
  if (made.error == dos_error::file_exists) return creation::name_taken;
  if (made.error == dos_error::invalid_function) return create_in_place(path);
  if (made.error != dos_error::none) {
    dos_report_last_error(path);
    return creation::refused;
  }
  run.library = made.handle;
  return creation::created;
}

void discard_library() {
  dos_close(run.library);
  run.library = dos_handle::none;
  if (!run.in_place) return;
  run.in_place = false;
  // Kept while the library may still be there, so that a later run removes it.
  if (dos_remove_lasting(run.library_path) == dos_error::none) remove_record();
  release_record();
}

// Each block whole, at its own place after its own seek; the first that
// fails ends the writing.
step write_library() {
  const library_bytes image = library_image();
  for (const std::uint16_t n : {header_block, bitmap_block, p_block}) {
    const block_write written = write_block(run.library, n, image_block(image, n));
    if (written == block_write::written) continue;
    run.write_failure = write_failure_message(written);
    return step::stop;
  }
  return step::go_on;
}

// The name comes last: after the data is on disk, and never over a file
// that appeared meanwhile.
creation name_library(std::string_view path) {
  if (dos_flush(run.library) != dos_error::none || dos_break_noted()) return creation::unsaved;
  if (run.in_place) {
    if (dos_flush_directory_of(path) != dos_error::none || !remove_record()) return creation::unsaved;
    run.in_place = false;
    return creation::created;
  }
  const dos_error named = dos_name_file(run.library, path);
  if (named == dos_error::file_exists) return creation::name_taken;
  if (named != dos_error::none) return creation::unsaved;
  if (dos_flush_directory_of(path) == dos_error::none) return creation::created;
  // Told as a failure, so it must not stay.
  dos_remove(path);
  return creation::unsaved;
}

// The one way a library comes to be: created with no name, its blocks
// written, flushed, then named. A failed write ends the run as it stands;
// an unnamed library that fails is let go.
creation build_library(std::string_view path) {
  const creation made = create_library(path);
  if (made != creation::created) return made;
  dos_print_message(created_message);
  dos_defer_breaks();
  if (write_library() == step::stop) return creation::unwritten;
  const creation named = name_library(path);
  if (named != creation::created) {
    discard_library();
    // A break while the library was written ends the process now that
    // nothing of it is left; after the naming it ends it at the close.
    dos_resume_breaks();
  }
  return named;
}

// End of input is no answer at all, never an empty one; a script's answer
// longer than its field is never cut into a shorter one.
step read_whole_answer(std::uint8_t maximum) {
  const line_outcome got = read_upper_line(maximum);
  if (got == line_outcome::too_long) dos_report_answer_too_long(dos_line_capacity(run.line_buffer));
  if (got == line_outcome::end_of_input) dos_report_input_ended();
  return got == line_outcome::line ? step::go_on : step::stop;
}

}  // namespace

int run_libinit() {
  run = {};
  dos_show_transcript(true);
  dos_print_message(banner);
  for (;;) {
    dos_print_message(yes_no_question);
    if (read_whole_answer(yes_no_maximum) == step::stop) return terminate_run();
    if (!answer_is_yes(run.line_buffer)) {
      dos_report_declined("no new library file wanted");
      return terminate_run();
    }
    dos_print_message(path_question);
    if (read_whole_answer(path_maximum) == step::stop) return terminate_run();
    const std::string_view path = answered_path(run.line_buffer);
    run.library_path = path;
    switch (test_existence(path)) {
      case existence::found:
        if (remove_unfinished_library(path)) break;
        dos_print_message(file_exists_message);
        continue;
      case existence::access_denied:
        dos_print_message(access_denied_message);
        continue;
      case existence::too_many_open_files:
        dos_print_message(too_many_files_message);
        return terminate_run();
      case existence::not_found:
      case existence::path_missing:
        break;
    }
    switch (build_library(path)) {
      case creation::name_taken:
        dos_print_message(file_exists_message);
        continue;
      case creation::refused:
        dos_print_message(invalid_path_message);
        continue;
      case creation::unsaved:
        return end_with_reason(write_refused_message);
      case creation::unwritten:
        return end_with_reason(run.write_failure);
      case creation::created:
        break;
    }
    // The file is left open; the process's end closes it.
    return terminate_run(exit_created);
  }
}

namespace {

// By options, standard output gets one line about the file instead of the
// transcript; a control character in the path is shown as on standard
// error, so that it stays one line.
void tell_outcome(std::string_view what) {
  std::string line;
  append_visibly(line, run.library_path);
  dos_write_bytes(line + ": " + std::string(what) + "\n");
}

int refuse_for(std::string_view reason) {
  dos_report(run.library_path, reason);
  return terminate_run();
}

// Where the name begins: after the last separator, or after a drive.
std::size_t name_start(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  if (separator != std::string_view::npos) return separator + 1;
  return path.size() - split_drive(path).rest.size();
}

// The directories are the host's, found as the dialogue finds them; only
// the name is folded as the dialogue folds a typed path, and told as MS-DOS
// keeps it (no trailing dots or blanks). A name it refuses stays as given,
// for the layer to refuse with its reason.
std::string folded_name(std::string_view path) {
  std::string folded(path);
  fold_to_upper(std::span(reinterpret_cast<std::uint8_t*>(folded.data()), folded.size()).subspan(name_start(path)));
  named_path named = apply_name_rules(folded);
  return named.error == dos_error::none ? std::move(named.path) : folded;
}

// Reads as much of the first three blocks as the file holds.
std::optional<std::size_t> read_head(dos_handle file) {
  std::size_t got = 0;
  while (got < run.head.size()) {
    const io_result read = dos_read(file, std::span(run.head).subspan(got));
    if (read.error != dos_error::none) return std::nullopt;
    if (read.count == 0) break;
    got += static_cast<std::size_t>(read.count);
  }
  return got;
}

enum class library_there : std::uint8_t { none, sound, refused };

// --if-missing: a file already at the path passes only as a sound routine
// library, checked as talvoinfo checks one; a refusal is told.
library_there look_for_library(std::string_view path) {
  const open_result opened = dos_open_for_reading(path);
  if (opened.error == dos_error::file_not_found || opened.error == dos_error::path_not_found)
    return library_there::none;
  if (opened.error != dos_error::none) {
    dos_report_last_error(path);
    return library_there::refused;
  }
  const bool device = dos_is_device(opened.handle);
  const io_result length = device ? io_result{} : dos_file_length(opened.handle);
  const std::optional<std::size_t> got =
      device || length.error != dos_error::none ? std::nullopt : read_head(opened.handle);
  if (!device && !got) dos_report_last_error(path);
  dos_close(opened.handle);
  if (device) dos_report(path, "exists and is not a regular file");
  if (device || !got) return library_there::refused;
  const auto head = std::span<const std::uint8_t>(run.head).first(*got);
  if (!looks_like_library(head)) {
    dos_report(path, "exists and is not a routine library");
    return library_there::refused;
  }
  const std::vector<layout_problem> problems = check_library(head, length.count);
  if (problems.empty()) return library_there::sound;
  dos_report(path, "exists and is not a sound routine library: " + problems.front().text);
  return library_there::refused;
}

}  // namespace

int run_libinit_with(const run_request& request) {
  run = {};
  dos_show_transcript(false);
  run.given_path = folded_name(request.path);
  run.library_path = run.given_path;
  const std::string_view path = run.library_path;
  // A library a killed run was making in place is no library: it goes
  // first, as in the dialogue (a dry run only looks).
  if (!request.dry_run) remove_unfinished_library(path);
  if (request.if_missing) {
    switch (look_for_library(path)) {
      case library_there::sound:
        tell_outcome("already a routine library; nothing changed");
        return terminate_run(exit_unchanged);
      case library_there::refused:
        return terminate_run();
      case library_there::none:
        break;
    }
  }
  switch (test_existence(path)) {
    case existence::found:
      return refuse_for("file already exists; it is left as it is");
    case existence::access_denied:
    case existence::too_many_open_files:
      return terminate_run();  // the reason is told
    case existence::not_found:
      break;
    case existence::path_missing:
      // The creation would be refused for it; a dry run tells it here.
      if (!request.dry_run) break;
      dos_report_last_error(path);
      return terminate_run();
  }
  if (request.dry_run) {
    tell_outcome("would create a new routine library");
    return terminate_run(exit_unchanged);
  }
  switch (build_library(path)) {
    case creation::name_taken:
      return refuse_for("file already exists; it is left as it is");
    case creation::refused:
      return terminate_run();  // the reason is told
    case creation::unsaved:
      return end_with_reason(write_refused_message);
    case creation::unwritten:
      return end_with_reason(run.write_failure);
    case creation::created:
      break;
  }
  tell_outcome("created a new routine library");
  return terminate_run(exit_created);
}

}  // namespace libinit
