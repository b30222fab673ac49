// What every fuzz target shares: reading its input piece by piece, and
// stopping the run loudly when an invariant breaks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

// The input taken from the front: settings first, the answers last.
struct fuzz_input {
  std::span<const std::uint8_t> rest;

  std::uint8_t byte() {
    if (rest.empty()) return 0;
    const std::uint8_t b = rest[0];
    rest = rest.subspan(1);
    return b;
  }
  std::uint16_t word() {
    const std::uint8_t low = byte();
    return static_cast<std::uint16_t>(low | (byte() << 8));
  }
  std::span<const std::uint8_t> bytes(std::size_t n) {
    const std::span<const std::uint8_t> taken = rest.first(n < rest.size() ? n : rest.size());
    rest = rest.subspan(taken.size());
    return taken;
  }
  std::string_view text() const { return {reinterpret_cast<const char*>(rest.data()), rest.size()}; }
};

// libFuzzer counts an abort as a crash and keeps the input that caused it.
[[noreturn]] inline void invariant_broken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "broken invariant at %s:%d: %s\n", file, line, what);
  std::abort();
}

#define FUZZ_CHECK(condition) ((condition) ? static_cast<void>(0) : invariant_broken(#condition, __FILE__, __LINE__))

inline bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}
