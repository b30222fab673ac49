#include "cfgtalvo/block_io.h"

#include <algorithm>
#include <string>

#include "cfgtalvo/state.h"
#include "dos/file.h"
#include "dos/report.h"
#include "formats/config_check.h"
#include "formats/little_endian.h"

namespace cfgtalvo {
namespace {

step seek_config_block() {
  const io_result moved = dos_seek(run.block.executable, config_block_offset);
  return moved.error == dos_error::none ? step::go_on : step::stop;
}

// The block as the file holds it now, as many bytes as the first read gave.
bool read_again(std::span<std::uint8_t> into) {
  if (seek_config_block() == step::stop) return false;
  const io_result got = dos_read(run.block.executable, into);
  return transferred_whole(got, static_cast<std::size_t>(run.block.bytes_read));
}

// Gives the bytes the write moved, -1 when not even the seek was made.
std::int64_t write_at_block(std::span<const std::uint8_t> bytes) {
  if (seek_config_block() == step::stop) return -1;
  return std::max<std::int64_t>(dos_write(run.block.executable, bytes).count, 0);
}

// A close that fails may have lost a write the flush did not see (a network
// file system writes back at the close), so the save is told only after it.
save_outcome close_saved_executable() {
  const dos_error closed = dos_close(run.block.executable);
  run.block.executable = dos_handle::none;
  if (closed == dos_error::none) return save_outcome::saved;
  dos_report_last_error(run.block.executable_path);
  return save_outcome::not_saved;
}

}  // namespace

std::span<std::uint8_t, config_block_size> config_buffer() { return run.block.config; }

void reset_config_block() { run.block = {}; }

namespace {

// A zero byte would cut the name short on the host and open another file.
bool names_one_file(std::string_view path) { return path.find('\0') == std::string_view::npos; }

// Keeps what the open gave as the executable, or tells why there is none:
// a device or a pipe is no executable, whatever it reads as.
step keep_executable(std::string_view path, const open_result& opened) {
  if (opened.error != dos_error::none) {
    dos_report_last_error(path);
    return step::stop;
  }
  if (dos_is_device(opened.handle)) {
    dos_report(path, not_regular_file_reason);
    dos_close(opened.handle);
    return step::stop;
  }
  run.block.executable = opened.handle;
  run.block.executable_path = std::string(path);
  return step::go_on;
}

}  // namespace

step open_executable(std::string_view path) {
  if (!names_one_file(path) || keep_executable(path, dos_open(path)) == step::stop) return step::stop;
  // One run at a time: a second save would silently undo the first.
  if (dos_lock(run.block.executable, config_block_offset, config_block_size) != dos_error::none) {
    dos_report_last_error(path);
    close_executable();
    run.block.executable_path.clear();
    return step::stop;
  }
  return step::go_on;
}

step open_executable_to_read(std::string_view path) {
  if (!names_one_file(path)) return step::stop;
  return keep_executable(path, dos_open_for_reading(path));
}

void close_executable() {
  if (run.block.executable == dos_handle::none) return;
  dos_close(run.block.executable);
  run.block.executable = dos_handle::none;
}

step read_config_block() {
  run.block.bytes_read = 0;
  if (seek_config_block() == step::stop) {
    dos_report_last_error(run.block.executable_path);
    return step::stop;
  }
  const io_result got = dos_read(run.block.executable, run.block.config);
  if (got.error != dos_error::none) {
    dos_report_last_error(run.block.executable_path);
    return step::stop;
  }
  run.block.bytes_read = got.count;
  run.block.as_read = run.block.config;
  return step::go_on;
}

save_outcome write_config_block() {
  std::array<std::uint8_t, config_block_size> now{};
  if (!read_again(now)) {
    dos_report_last_error(run.block.executable_path);
    return save_outcome::not_saved;
  }
  // Programs that take no lock (an editor, the interpreter) may have
  // written the block since it was read.
  if (!std::equal(now.begin(), now.begin() + run.block.bytes_read, run.block.as_read.begin())) {
    dos_report(run.block.executable_path, "the configuration block was changed by another program");
    return save_outcome::changed_meanwhile;
  }
  const std::int64_t written = write_at_block(run.block.config);
  if (written == static_cast<std::int64_t>(config_block_size) && dos_flush(run.block.executable) == dos_error::none)
    return close_saved_executable();
  dos_report_last_error(run.block.executable_path);
  if (written <= 0) return save_outcome::not_saved;
  // Only what the failed save changed is put back: a full disk that cut it
  // short leaves room for as much again.
  const auto changed = std::span<const std::uint8_t>(run.block.as_read).first(static_cast<std::size_t>(written));
  if (write_at_block(changed) == written && dos_flush(run.block.executable) == dos_error::none)
    return save_outcome::not_saved;
  return save_outcome::not_put_back;
}

std::size_t config_bytes_read() { return static_cast<std::size_t>(run.block.bytes_read); }

bool config_block_compatible() {
  return config_block_accepted(
      std::span<const std::uint8_t>(run.block.config).first(static_cast<std::size_t>(run.block.bytes_read)));
}

void report_refused_block() {
  const auto block =
      std::span<const std::uint8_t>(run.block.config).first(static_cast<std::size_t>(run.block.bytes_read));
  const auto tag = version_tag_of(block);
  if (tag.size() < config_version.size()) {
    dos_report(run.block.executable_path, "the file ends before the configuration block's version tag");
    return;
  }
  const std::string_view tag_text(reinterpret_cast<const char*>(tag.data()), tag.size());
  if (tag_text != config_version) {
    dos_report(run.block.executable_path,
               "version tag \"" + std::string(tag_text) + "\", not \"" + std::string(config_version) + "\"");
    return;
  }
  dos_report(run.block.executable_path, "the file ends " + std::to_string(block.size()) +
                                            " bytes into the configuration block of " +
                                            std::to_string(config_block_size));
}

std::uint16_t stored_partition_size() { return get_u16(run.block.config, partition_size_offset); }

void store_partition_size(std::uint16_t value) { put_u16(run.block.config, partition_size_offset, value); }

}  // namespace cfgtalvo
