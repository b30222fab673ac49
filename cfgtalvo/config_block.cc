#include "cfgtalvo/config_block.h"

#include <algorithm>
#include <string>

#include "dos/file.h"
#include "dos/report.h"

namespace {

std::array<std::uint8_t, config_block_size> config{};
// The block as it was read: what a save compares the file with, and what
// a failed save puts back.
std::array<std::uint8_t, config_block_size> as_read{};
dos_handle executable = dos_handle::none;
std::string executable_path;
std::int64_t bytes_read = 0;

bool transfer_whole(std::span<std::uint8_t> into) {
  if (seek_config_block() == block_outcome::failure) return false;
  const io_result got = dos_read(executable, into);
  return got.count == bytes_read;
}

// Gives the bytes the write moved, -1 when not even the seek was made.
std::int64_t write_at_block(std::span<const std::uint8_t> bytes) {
  if (seek_config_block() == block_outcome::failure) return -1;
  return std::max<std::int64_t>(dos_write(executable, bytes).count, 0);
}

}  // namespace

std::span<std::uint8_t, config_block_size> config_buffer() { return config; }

void reset_config_block() {
  config.fill(0);
  config[routine_file_path_max] = initial_routine_file_path_max;
  as_read.fill(0);
  executable = dos_handle::none;
  executable_path.clear();
  bytes_read = 0;
}

block_outcome open_executable(std::string_view path) {
  // A zero byte would cut the name short on the host and open another file.
  if (path.find('\0') != std::string_view::npos) return block_outcome::failure;
  const open_result opened = dos_open(path);
  if (opened.error != dos_error::none) {
    dos_report_last_error(path);
    return block_outcome::failure;
  }
  // One run at a time: a second save would silently undo the first.
  if (dos_lock(opened.handle, config_block_offset, config_block_size) != dos_error::none) {
    dos_report_last_error(path);
    dos_close(opened.handle);
    return block_outcome::failure;
  }
  executable = opened.handle;
  executable_path = std::string(path);
  return block_outcome::success;
}

void close_executable() {
  if (executable == dos_handle::none) return;
  dos_close(executable);
  executable = dos_handle::none;
}

block_outcome seek_config_block() {
  const io_result moved = dos_seek(executable, config_block_offset);
  return moved.error == dos_error::none ? block_outcome::success : block_outcome::failure;
}

block_outcome read_config_block() {
  bytes_read = 0;
  if (seek_config_block() == block_outcome::failure) return block_outcome::failure;
  const io_result got = dos_read(executable, config);
  if (got.error != dos_error::none) {
    dos_report_last_error(executable_path);
    return block_outcome::failure;
  }
  bytes_read = got.count;
  as_read = config;
  return block_outcome::success;
}

save_outcome write_config_block() {
  std::array<std::uint8_t, config_block_size> now{};
  if (!transfer_whole(now)) {
    dos_report_last_error(executable_path);
    return save_outcome::not_saved;
  }
  // Programs that take no lock (an editor, the interpreter) may have
  // written the block since it was read.
  if (!std::equal(now.begin(), now.begin() + bytes_read, as_read.begin())) {
    dos_report(executable_path, "the configuration block was changed by another program");
    return save_outcome::changed_meanwhile;
  }
  const std::int64_t written = write_at_block(config);
  if (written == static_cast<std::int64_t>(config_block_size) && dos_flush(executable) == dos_error::none)
    return save_outcome::saved;
  dos_report_last_error(executable_path);
  if (written <= 0) return save_outcome::not_saved;
  // Only what the failed save changed is put back: a full disk that cut it
  // short leaves room for as much again.
  const auto changed = std::span<const std::uint8_t>(as_read).first(static_cast<std::size_t>(written));
  if (write_at_block(changed) == written && dos_flush(executable) == dos_error::none) return save_outcome::not_saved;
  return save_outcome::not_put_back;
}

bool config_block_compatible() {
  if (bytes_read != static_cast<std::int64_t>(config_block_size)) return false;
  const auto tag = std::span(config).subspan(version_tag, config_version.size());
  return std::equal(tag.begin(), tag.end(), config_version.begin(), config_version.end(),
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

std::uint16_t stored_partition_size() {
  return static_cast<std::uint16_t>(config[partition_size] | (config[partition_size + 1] << 8));
}

void store_partition_size(std::uint16_t value) {
  config[partition_size] = static_cast<std::uint8_t>(value & 0xFF);
  config[partition_size + 1] = static_cast<std::uint8_t>(value >> 8);
}
