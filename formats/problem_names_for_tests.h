// The problems a check found, as one line a test compares: "name@block 7 ".
#pragma once

#include <string>
#include <vector>

#include "formats/layout_problem.h"

inline std::string names_of(const std::vector<layout_problem>& problems) {
  std::string names;
  for (const layout_problem& p : problems)
    names +=
        std::string(p.name) + "@" + (p.place == problem_place::byte ? "byte " : "block ") + std::to_string(p.at) + " ";
  return names;
}
