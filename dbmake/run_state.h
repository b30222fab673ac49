// The state of one dbmake run, shared by its parts, and the few things
// every part tells with.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "dbmake/dbmake_run.h"
#include "dos/crlf_message.h"
#include "dos/file.h"
#include "dos/step.h"
#include "formats/block.h"

namespace dbmake {

inline constexpr std::string_view database_name = "database.dat";

inline constexpr std::string_view open_error = crlf_message<"\nError opening file\n">;
inline constexpr std::string_view in_use =
    crlf_message<"\nDatabase file is in use by another run; file left as it is.">;

inline constexpr std::size_t answer_capacity = 63;

// One run's state; a run starts from `run = {}`.
struct run_state {
  run_request request;
  bool told_unchanged = false;  // by options: the run ends here, nothing to write, and said so
  dos_handle database = dos_handle::none;
  // The file really written (a link's target), and its record beside it.
  std::string database_path;
  std::string record_path;
  // No database.dat was found: the new one is built with no name and gets
  // it only once it is whole on disk.
  bool unnamed = false;
  bool named = false;
  // Where files cannot be made without a name, the new one is made under
  // its name while its record marks it unfinished.
  bool in_place = false;
  bool made_here = false;                      // and this run made it
  dos_handle record = dos_handle::none;        // held, and locked, while the run lasts
  bool record_made = false;                    // the rollback record is on disk
  dos_error record_refusal = dos_error::none;  // why the record could not be created
  bool database_touched = false;               // the passes have begun
  bool map_count_touched = false;              // block 0's new count may have reached the file
  std::int64_t starting_length = 0;
  std::int32_t old_blocks = 0;
  std::uint16_t starting_map_count = 0;
  block_image block_0{};  // as the run found them
  block_image block_1{};
  std::int32_t maps_asked = 0;
  std::int32_t blocks_added = 0;
  std::array<char, answer_capacity + 1> answer_line{};
  // The one buffer in which every block is built, and from which it is
  // written or into which it is read (block_io.h).
  block_image block{};
};

extern run_state run;

bool new_database();

// By options, standard output gets one line about the file instead of the
// transcript.
void tell_outcome(const std::string& what);

void close_database();

// Tells `message` on the console and the host's reason for `file`.
step refuse_with_reason(std::string_view message, std::string_view file = database_name);

}  // namespace dbmake
