// cfgtalvo's one state record: everything a run holds between its steps,
// shared by the files of the program. Each part starts afresh from `= {}`
// (reset_config_block, reset_answer_buffer, run_option_job).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cfgtalvo/answers.h"
#include "cfgtalvo/option_run.h"
#include "dos/file.h"
#include "formats/config_block_layout.h"

namespace cfgtalvo {

inline constexpr std::array<std::uint8_t, config_block_size> initial_config = [] {
  std::array<std::uint8_t, config_block_size> block{};
  block[routine_file_path_max_offset] = initial_routine_file_path_max;
  return block;
}();

// The configuration block and the executable it came from (block_io.cc).
struct block_state {
  std::array<std::uint8_t, config_block_size> config = initial_config;
  // The block as it was read: what a save compares the file with, and what
  // a failed save puts back.
  std::array<std::uint8_t, config_block_size> as_read{};
  dos_handle executable = dos_handle::none;
  std::string executable_path;
  std::int64_t bytes_read = 0;
};

// The line-input record of the last answer (answers.cc).
struct answers_state {
  std::array<std::uint8_t, answer_buffer_size> buffer{answer_max};
  bool input_ended = false;  // the run ended at a question, for want of input
};

struct run_state {
  block_state block;
  answers_state answers;
  option_request options;  // the job of a run with options (option_run.cc)
};

inline run_state run;

}  // namespace cfgtalvo
