// What looking at one file came to.
#pragma once

#include <cstdint>

namespace talvoinfo {

enum class info_outcome : std::uint8_t {
  sound,       // shown, no problem found
  problems,    // shown, with at least one problem
  unreadable,  // a read was refused; the reason is on standard error
  in_use,      // shown, but another run holds the file: no verdict
};

inline info_outcome outcome_of(bool problems_found, bool in_use) {
  if (in_use) return info_outcome::in_use;
  return problems_found ? info_outcome::problems : info_outcome::sound;
}

}  // namespace talvoinfo
