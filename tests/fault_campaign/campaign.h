// What the fault campaigns share: which faults an operation can meet, and
// the trace checks that hold for every program.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "dos/fake/fake_dos.h"

namespace campaign {

using fake_dos::fault;
using fake_dos::op;

// The faults worth injecting at an operation of `kind`: a short transfer
// only where it differs from a refusal. The kill comes first, since its
// console shows what the run printed before the operation.
inline std::vector<fault> faults_for(op kind) {
  if (kind == op::read || kind == op::write || kind == op::reserve) return {fault::kill, fault::refuse, fault::short_transfer};
  return {fault::kill, fault::refuse};
}

inline std::string fault_name(fault what) {
  switch (what) {
    case fault::refuse:
      return "refused";
    case fault::short_transfer:
      return "cut short";
    case fault::kill:
      return "killed";
  }
  return "?";
}

// Whether the operations from `first` on changed no file's bytes.
inline bool wrote_nothing_since(std::size_t first) {
  const auto& trace = fake_dos::trace();
  for (std::size_t k = first; k < trace.size(); ++k)
    if (trace[k].kind == op::write || trace[k].kind == op::reserve || trace[k].kind == op::set_length) return false;
  return true;
}

}  // namespace campaign
