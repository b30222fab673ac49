// How a step of a run came out: the run goes on, or it ends here (for a
// step that is retried, this try ends here).
#pragma once

#include <cstdint>

enum class step : std::uint8_t { go_on, stop };
