/*
 * Tells what each named file is from its first bytes and hands it to the matching show function.
 * look_at opens and closes the file around look_at_open, which tries database, library and
 * executable in that order, the last after a second read at the configuration block. Each outcome
 * becomes an exit status, and the highest one is the run's.
 */
#include "talvoinfo/talvoinfo_run.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "dos/file.h"
#include "dos/report.h"
#include "formats/config_check.h"
#include "formats/database_check.h"
#include "formats/library_check.h"
#include "talvoinfo/block_io.h"
#include "talvoinfo/database_info.h"
#include "talvoinfo/emit.h"
#include "talvoinfo/executable_info.h"
#include "talvoinfo/library_info.h"
#include "talvoinfo/state.h"
#include "talvoinfo/trouble.h"

namespace talvoinfo {

namespace {

constexpr std::string_view not_recognised = "not a database, interpreter executable or routine library";
constexpr std::string_view empty_file = "empty file: not a database, interpreter executable or routine library";
constexpr std::string_view in_use_reason =
    "in use: another run holds its lock (dbmake expanding it, or cfgtalvo editing it); look again once that run has "
    "ended";

// Recognises the open file by its content and shows it.
info_outcome look_at_open(dos_handle file, std::string_view path) {
  // Turned away before any read, since reading a device could wait for input.
  if (dos_is_device(file)) return refuse_file(path, not_regular_file_reason);
  // Asked before anything is read, so that what a run changes meanwhile is
  // never taken for damage.
  const bool in_use = held_by_another_run(file);
  const io_result length = dos_file_length(file);
  if (length.error != dos_error::none) return unreadable(path);
  const auto got = read_at(file, 0, run.first_bytes.head);
  if (!got) return unreadable_at(path, 0, true);
  // The buffer is cleared once a run, not once a file, so past *got it may hold the file before. A
  // file of 6 bytes gives a span of 6.
  const auto start = std::span<const std::uint8_t>(run.first_bytes.head).first(*got);
  // The size is tested first because first(block_size) on a shorter span is undefined.
  if (start.size() >= block_size && is_map_block(const_block_span(start.first(block_size))))
    return show_database(file, path, length.count, start, run.options.verify_free, in_use);
  if (looks_like_library(start)) return show_library(path, length.count, start, in_use);
  // Stays empty when the file ends at or before the block's offset; the signature can still tell
  // an executable then.
  std::span<const std::uint8_t> block;
  if (length.count > config_block_offset) {
    const auto in_block = read_at(file, config_block_offset, run.first_bytes.config);
    if (!in_block) return unreadable_at(path, config_block_offset, true);
    block = std::span<const std::uint8_t>(run.first_bytes.config).first(*in_block);
  }
  if (looks_like_executable(start, block)) return show_executable(path, length.count, block, in_use);
  return refuse_file(path, length.count == 0 ? empty_file : not_recognised);
}

info_outcome look_at(std::string_view path) {
  // Operands are the host's paths, read as they stand.
  const open_result opened = dos_open_host_path_for_reading(path);
  if (opened.error != dos_error::none) return unreadable(path);
  const info_outcome outcome = look_at_open(opened.handle, path);
  // look_at_open returns from many places; closing here covers them all.
  dos_close(opened.handle);
  if (outcome == info_outcome::in_use) dos_report(path, in_use_reason);
  return outcome;
}

int exit_code_of(info_outcome outcome) {
  switch (outcome) {
    case info_outcome::sound:
      return exit_sound;
    case info_outcome::problems:
      return exit_problems;
    case info_outcome::unreadable:
    case info_outcome::in_use:  // no verdict, as for a file that could not be read
      return exit_trouble;
  }
  return exit_trouble;
}

}  // namespace

int run_talvoinfo(const run_request& request) {
  run.options = request;
  run.first_bytes = {};
  emit_start(run.options.form);
  int worst = exit_sound;
  // The statuses rise with severity, so the maximum is the verdict: files giving 1, 2 and 0 end in
  // 2. The loop goes on after trouble.
  for (const std::string_view path : run.options.files) worst = std::max(worst, exit_code_of(look_at(path)));
  return worst;
}

}  // namespace talvoinfo
