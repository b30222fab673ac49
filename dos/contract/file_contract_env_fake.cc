// The contract's environment on the fake: its in-memory disk, and faults
// injected at the next operation.
#include <algorithm>

#include "dos/contract/file_contract_env.h"
#include "dos/fake/fake_dos.h"
#include "tests/support/byte_compare.h"

namespace contract {

host this_host() { return host::fake; }

void begin_case() { fake_dos::reset(); }

std::string path_of(std::string_view name) { return std::string(name); }

void put_file(std::string_view name, std::string_view bytes, bool read_only) {
  fake_dos::add_file(name, as_bytes(bytes), read_only);
}

void put_directory(std::string_view name) { fake_dos::add_directory(name); }

std::optional<std::string> bytes_of(std::string_view name) {
  const auto bytes = fake_dos::file(name);
  if (!bytes) return std::nullopt;
  return as_string(*bytes);
}

std::vector<std::string> names() {
  std::vector<std::string> found;
  for (const auto& [name, bytes] : fake_dos::current_disk().files) found.push_back(name);
  for (const std::string& name : fake_dos::current_disk().directories) found.push_back(name);
  std::sort(found.begin(), found.end());
  return found;
}

bool put_pipe(std::string_view name) {
  fake_dos::add_device(name);
  return true;
}

// Its files are held in memory.
bool put_large_file(std::string_view /*name*/, long long /*size*/) { return false; }

// The fault waits for the operation after those so far: the caller's next.
bool fail_next_flush() {
  // The fake numbers its operations; the flush is the one after those so far.
  fake_dos::inject(fake_dos::operation_count(), fake_dos::fault::refuse, dos_error::write_fault);
  return true;
}

// The disk is full when it holds what it holds now.
bool fail_next_write_as_full() {
  std::int64_t held = 0;
  for (const auto& [name, bytes] : fake_dos::current_disk().files) held += static_cast<std::int64_t>(bytes.size());
  fake_dos::set_disk_limit(held);
  return true;
}

}  // namespace contract
