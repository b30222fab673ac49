// What looking at one file came to.
#pragma once

#include <cstdint>

namespace talvoinfo {

enum class info_outcome : std::uint8_t {
  sound,       // shown, no problem found
  problems,    // shown, with at least one problem
  unreadable,  // a read was refused; the reason is on standard error
};

}  // namespace talvoinfo
