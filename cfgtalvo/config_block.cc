#include "cfgtalvo/config_block.h"

#include <algorithm>

#include "dos/file.h"

namespace {

std::array<std::uint8_t, config_block_size> config{};
dos_handle executable = dos_handle::none;
std::int64_t bytes_read = 0;

}  // namespace

std::span<std::uint8_t, config_block_size> config_buffer() { return config; }

void reset_config_block() {
  config.fill(0);
  config[routine_file_path_max] = initial_routine_file_path_max;
  executable = dos_handle::none;
  bytes_read = 0;
}

block_outcome open_executable(std::string_view path) {
  // A zero byte would cut the name short on the host and open another file.
  if (path.find('\0') != std::string_view::npos) return block_outcome::failure;
  const open_result opened = dos_open(path);
  if (opened.error != dos_error::none) return block_outcome::failure;
  executable = opened.handle;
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
  if (got.error != dos_error::none) return block_outcome::failure;
  bytes_read = got.count;
  return block_outcome::success;
}

block_outcome write_config_block() {
  if (seek_config_block() == block_outcome::failure) return block_outcome::failure;
  const io_result put = dos_write(executable, config);
  if (put.error != dos_error::none || put.count != static_cast<std::int64_t>(config_block_size))
    return block_outcome::failure;
  return dos_flush(executable) == dos_error::none ? block_outcome::success : block_outcome::failure;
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
