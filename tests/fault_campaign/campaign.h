// What the fault campaigns share: which faults an operation can meet, and
// the trace checks that hold for every program.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "dos/fake/fake_dos.h"

namespace campaign {

using fake_dos::fault;
using fake_dos::op;

// What a campaign exercised, told at its end.
struct tally {
  std::size_t points = 0;        // faults injected
  std::size_t crash_states = 0;  // disks a cut left, each run again
};

// The faults worth injecting at an operation of `kind`: a short transfer
// only where it differs from a refusal. The kill comes first, since its
// console shows what the run printed before the operation.
inline std::vector<fault> faults_for(op kind) {
  if (kind == op::read || kind == op::write || kind == op::reserve)
    return {fault::kill, fault::refuse, fault::short_transfer};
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
    case fault::interrupt:
      return "interrupted";
  }
  return "?";
}

// The campaign: every operation k of the clean run's `trace` meets, in
// turn, each fault worth injecting there. `kill(k)` checks the process cut
// there and gives what the run had printed before it; `fail(k, what,
// printed)` checks a refused or short operation. Gives the injection points.
template <typename Kill, typename Fail>
std::size_t for_every_fault(const std::vector<fake_dos::op_record>& trace, Kill kill, Fail fail) {
  std::size_t points = 0;
  for (std::size_t k = 0; k < trace.size(); ++k) {
    std::string printed;
    for (const fault what : faults_for(trace[k].kind)) {
      ++points;
      if (what == fault::kill)
        printed = kill(k);
      else
        fail(k, what, printed);
    }
  }
  return points;
}

// The disks a cut now can leave: a kill keeps every write the run made, a
// power cut those flushed and any of the others. Loads each in turn and
// calls `next_run`; gives how many there were.
template <typename NextRun>
std::size_t for_every_crash_state(NextRun next_run) {
  std::vector<fake_dos::disk_image> disks = fake_dos::crash_states();
  disks.push_back(fake_dos::current_disk());
  for (const fake_dos::disk_image& disk : disks) {
    fake_dos::load_disk(disk);
    next_run();
  }
  return disks.size();
}

// One more run of a program on the fake as it stands; the fake keeps its files.
struct rerun {
  int code = -1;                    // returned, or given to dos_exit
  bool exited = false;              // ended through dos_exit
  std::string output;               // from the start of this run
  std::size_t first_operation = 0;  // in the fake's trace
};

template <typename Program>
rerun run_again(const std::string& input, Program program) {
  rerun r;
  const std::size_t printed = fake_dos::output().size();
  r.first_operation = fake_dos::operation_count();
  fake_dos::set_input(input);
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<Program>>)
      program();
    else
      r.code = program();
  } catch (const fake_dos::exit_called& e) {
    r.code = e.code;
    r.exited = true;
  }
  r.output = fake_dos::output().substr(printed);
  return r;
}

// Whether the operations from `first` on changed no file's bytes.
inline bool wrote_nothing_since(std::size_t first) {
  const auto& trace = fake_dos::trace();
  for (std::size_t k = first; k < trace.size(); ++k)
    if (trace[k].kind == op::write || trace[k].kind == op::reserve || trace[k].kind == op::set_length) return false;
  return true;
}

}  // namespace campaign
