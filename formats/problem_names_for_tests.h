// The problems a check found, as tests look at them.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/layout_problem.h"

// As one line a test compares: "name@block 7 ".
inline std::string names_of(const std::vector<layout_problem>& problems) {
  std::string names;
  for (const layout_problem& p : problems)
    names +=
        std::string(p.name) + "@" + (p.place == problem_place::byte ? "byte " : "block ") + std::to_string(p.at) + " ";
  return names;
}

inline bool has_problem(std::span<const layout_problem> problems, std::string_view name) {
  return std::any_of(problems.begin(), problems.end(), [name](const layout_problem& p) { return p.name == name; });
}
