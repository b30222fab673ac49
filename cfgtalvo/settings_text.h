// The settings of a block as text, and back: the `--show` form, one
// `name=value` line each in the dialogue's order (value forms in
// cfgtalvo/setting_values.h), and the `--json` form, one object with the
// names and value forms talvoinfo shows. A value no editor could have
// written (formats/config_settings.h) is a `#` line naming the setting and
// its bytes in the one, {"raw": [bytes]} in the other, and reading either
// back leaves it as it is.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cfgtalvo/setting_values.h"
#include "formats/config_block_layout.h"

namespace cfgtalvo {

// Both end with a line feed.
std::string settings_lines(std::span<const std::uint8_t, config_block_size> block);
std::string settings_json_line(std::span<const std::uint8_t, config_block_size> block);

struct settings_read {
  std::vector<setting_change> changes;
  // When the text is refused: where (":3" for line 3 of the lines form,
  // empty for JSON) and why.
  std::string where;
  std::string problem;
};

// A settings file in either form: JSON when its first character that is
// not a blank, tab or line end is '{' or '[' (no line of the other form
// begins so). In the lines form, blank lines and lines whose first
// character that is not a blank is '#' are left out; a value is everything
// after the first '=' to the end of the line.
settings_read read_settings(std::span<const std::uint8_t> text);

// Adds `change`, or tells why not: its setting is among them already.
std::string add_change(std::vector<setting_change>& changes, const setting_change& change);

}  // namespace cfgtalvo
