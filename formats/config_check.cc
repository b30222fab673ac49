/*
 * Decides from bytes already read whether a file is an interpreter executable and whether its
 * configuration block may be edited. The tag tests go through version_tag_of, which gives fewer
 * than three bytes for a short block, so a partial tag counts as a mismatch and nothing is read
 * past the end. For a block of up to 512 bytes, check_config_block finds no problem exactly when
 * config_block_accepted takes it.
 */
#include "formats/config_check.h"

#include <algorithm>

namespace {

std::string number(std::int64_t n) { return std::to_string(n); }

// Printable characters as they are, every other byte as \xHH.
std::string shown(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view hex = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      text += static_cast<char>(c);
      continue;
    }
    text += "\\x";
    text += hex[c >> 4];
    text += hex[c & 0xF];
  }
  return text;
}

bool tag_matches(std::span<const std::uint8_t> block) {
  const auto tag = version_tag_of(block);
  return tag.size() == config_version.size() && std::equal(tag.begin(), tag.end(), config_version.begin());
}

}  // namespace

// Either mark is enough, so an executable with a changed tag is still recognised and its refusal
// can be explained. The size test comes first because std::equal would read two bytes of `start`
// whatever its length.
bool looks_like_executable(std::span<const std::uint8_t> start, std::span<const std::uint8_t> block) {
  const bool signed_exe = start.size() >= executable_signature.size() &&
                          std::equal(executable_signature.begin(), executable_signature.end(), start.begin());
  return signed_exe || tag_matches(block);
}

std::span<const std::uint8_t> version_tag_of(std::span<const std::uint8_t> block) {
  // Keeps the offset inside the span and the subtraction below from wrapping. A block of 16 bytes
  // gives one tag byte, one of 15 or fewer gives none.
  if (block.size() <= version_tag_offset) return {};
  return block.subspan(version_tag_offset, std::min(config_version.size(), block.size() - version_tag_offset));
}

bool config_block_accepted(std::span<const std::uint8_t> block) {
  return block.size() == config_block_size && tag_matches(block);
}

std::vector<layout_problem> check_config_block(std::span<const std::uint8_t> block, std::int64_t length) {
  std::vector<layout_problem> problems;
  const std::int64_t block_end = config_block_offset + static_cast<std::int64_t>(config_block_size);
  if (block.size() < config_block_size)
    problems.push_back(layout_problem{
        problem_block_cut_short, problem_place::byte, config_block_offset + static_cast<std::int64_t>(block.size()),
        "the file ends at byte " + number(length) + ", before the end of the configuration block (bytes " +
            number(config_block_offset) + " to " + number(block_end - 1) + ")"});
  // Tested whatever the size: a block cut anywhere from 18 to 511 bytes can still carry a good
  // tag.
  if (!tag_matches(block)) {
    problems.push_back(layout_problem{problem_version_tag, problem_place::byte,
                                      config_block_offset + static_cast<std::int64_t>(version_tag_offset),
                                      "version tag is \"" + shown(version_tag_of(block)) + "\"" +
                                          (version_tag_of(block).size() < config_version.size() ? " (cut short)" : "") +
                                          ", not \"" + std::string(config_version) + "\""});
  }
  return problems;
}
