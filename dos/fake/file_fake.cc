// In-memory files for the tests, with MS-DOS name rules in a simple form:
// either separator, and no regard to case.
#include <algorithm>
#include <cstring>

#include "dos/fake/fake_dos.h"
#include "dos/fake/fake_state.h"
#include "dos/file.h"

namespace fake_dos {

fake_state& state() {
  static fake_state s;
  return s;
}

namespace {

std::string normalise(std::string_view path) {
  std::string out;
  for (char c : path) {
    if (c == '\\') c = '/';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  while (out.size() > 2 && out.compare(0, 2, "./") == 0) out.erase(0, 2);
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

bool parent_exists(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return true;
  return state().directories.count(path.substr(0, slash)) != 0;
}

// Records the operation and gives the fault injected at it, if any.
std::optional<injected_fault> begin(op kind, std::int64_t count) {
  auto& s = state();
  const std::size_t k = s.trace.size();
  s.trace.push_back(op_record{kind, count, dos_error::none});
  const auto it = s.faults.find(k);
  if (it == s.faults.end()) return std::nullopt;
  if (it->second.what == fault::kill) throw killed{};
  return it->second;
}

dos_error finish(dos_error error) {
  state().trace.back().result = error;
  return error;
}

io_result fail(dos_error error) { return io_result{-1, finish(error)}; }

open_result refuse(dos_error error) { return open_result{dos_handle::none, finish(error), false}; }

open_result grant(const std::string& path, bool created) {
  auto& s = state();
  const int h = s.next_handle++;
  s.handles[h] = open_file{path, 0};
  return open_result{static_cast<dos_handle>(h), dos_error::none, created};
}

open_file* find_handle(dos_handle handle) {
  auto& s = state();
  const auto it = s.handles.find(static_cast<int>(handle));
  return it == s.handles.end() ? nullptr : &it->second;
}

std::int64_t room_to_grow() {
  auto& s = state();
  if (!s.disk_limit) return INT64_MAX;
  std::int64_t used = 0;
  for (const auto& [name, f] : s.files) used += static_cast<std::int64_t>(f.bytes.size());
  return std::max<std::int64_t>(0, *s.disk_limit - used);
}

}  // namespace

void reset() { state() = fake_state{}; }

void set_input(std::string_view bytes) {
  state().input = std::string(bytes);
  state().input_at = 0;
}

void set_terminal(bool terminal) { state().terminal = terminal; }

const std::string& output() { return state().output; }

void add_file(std::string_view path, std::vector<std::uint8_t> bytes, bool read_only) {
  state().files[normalise(path)] = fake_file{std::move(bytes), read_only};
}

void add_directory(std::string_view path) { state().directories.insert(normalise(path)); }

std::optional<std::vector<std::uint8_t>> file(std::string_view path) {
  const auto it = state().files.find(normalise(path));
  if (it == state().files.end()) return std::nullopt;
  return it->second.bytes;
}

void inject(std::size_t k, fault what, dos_error error) { state().faults[k] = injected_fault{what, error}; }

void refuse_opens(dos_error error) { state().open_refusal = error; }

void set_disk_limit(std::int64_t bytes) { state().disk_limit = bytes; }

void set_reserve_supported(bool supported) { state().reserve_supported = supported; }

const std::vector<op_record>& trace() { return state().trace; }

std::size_t count_of(op kind) {
  const auto& t = state().trace;
  return static_cast<std::size_t>(std::count_if(t.begin(), t.end(), [kind](const op_record& r) { return r.kind == kind; }));
}

std::size_t operation_count() { return state().trace.size(); }

std::size_t open_handles() { return state().handles.size(); }

}  // namespace fake_dos

using namespace fake_dos;

open_result dos_open(std::string_view path) {
  const std::string name = normalise(path);
  if (const auto f = begin(op::open, 0)) return refuse(f->error);
  auto& s = state();
  if (s.open_refusal) return refuse(*s.open_refusal);
  if (s.directories.count(name) != 0) return refuse(dos_error::access_denied);
  const auto it = s.files.find(name);
  if (it == s.files.end())
    return refuse(parent_exists(name) ? dos_error::file_not_found : dos_error::path_not_found);
  if (it->second.read_only) return refuse(dos_error::access_denied);
  return grant(name, false);
}

open_result dos_create_new(std::string_view path) {
  const std::string name = normalise(path);
  if (const auto f = begin(op::create_new, 0)) return refuse(f->error);
  auto& s = state();
  if (s.open_refusal) return refuse(*s.open_refusal);
  if (s.directories.count(name) != 0 || s.files.count(name) != 0) return refuse(dos_error::file_exists);
  if (!parent_exists(name)) return refuse(dos_error::path_not_found);
  s.files[name] = fake_file{};
  return grant(name, true);
}

open_result dos_open_or_create(std::string_view path) {
  const std::string name = normalise(path);
  if (const auto f = begin(op::open_or_create, 0)) return refuse(f->error);
  auto& s = state();
  if (s.open_refusal) return refuse(*s.open_refusal);
  if (s.directories.count(name) != 0) return refuse(dos_error::access_denied);
  const auto it = s.files.find(name);
  if (it != s.files.end()) {
    if (it->second.read_only) return refuse(dos_error::access_denied);
    return grant(name, false);
  }
  if (!parent_exists(name)) return refuse(dos_error::path_not_found);
  s.files[name] = fake_file{};
  return grant(name, true);
}

io_result dos_file_length(dos_handle handle) {
  if (const auto f = begin(op::length, 0)) return fail(f->error);
  const open_file* h = find_handle(handle);
  if (h == nullptr) return fail(dos_error::invalid_handle);
  finish(dos_error::none);
  return io_result{static_cast<std::int64_t>(state().files[h->path].bytes.size()), dos_error::none};
}

io_result dos_seek(dos_handle handle, std::int32_t offset) {
  if (const auto f = begin(op::seek, offset)) return fail(f->error);
  open_file* h = find_handle(handle);
  if (h == nullptr) return fail(dos_error::invalid_handle);
  if (offset < 0) return fail(dos_error::invalid_function);
  h->position = offset;
  finish(dos_error::none);
  return io_result{offset, dos_error::none};
}

io_result dos_read(dos_handle handle, std::span<std::uint8_t> buffer) {
  std::size_t asked = buffer.size();
  if (const auto f = begin(op::read, static_cast<std::int64_t>(asked))) {
    if (f->what != fault::short_transfer) return fail(f->error);
    asked /= 2;
  }
  open_file* h = find_handle(handle);
  if (h == nullptr) return fail(dos_error::invalid_handle);
  const auto& bytes = state().files[h->path].bytes;
  const auto size = static_cast<std::int64_t>(bytes.size());
  const std::int64_t n = std::clamp<std::int64_t>(size - h->position, 0, static_cast<std::int64_t>(asked));
  if (n > 0) std::memcpy(buffer.data(), bytes.data() + h->position, static_cast<std::size_t>(n));
  h->position += n;
  finish(dos_error::none);
  return io_result{n, dos_error::none};
}

io_result dos_write(dos_handle handle, std::span<const std::uint8_t> buffer) {
  std::size_t asked = buffer.size();
  if (const auto f = begin(op::write, static_cast<std::int64_t>(asked))) {
    if (f->what != fault::short_transfer) return fail(f->error);
    asked /= 2;
  }
  open_file* h = find_handle(handle);
  if (h == nullptr) return fail(dos_error::invalid_handle);
  auto& bytes = state().files[h->path].bytes;
  const auto size = static_cast<std::int64_t>(bytes.size());
  // A full disk takes what still fits and no more, like a short DOS write.
  const std::int64_t room = room_to_grow();
  std::int64_t n = static_cast<std::int64_t>(asked);
  if (std::max(h->position + n, size) - size > room) n = std::max<std::int64_t>(0, size + room - h->position);
  if (n > 0) {
    if (h->position + n > size) bytes.resize(static_cast<std::size_t>(h->position + n), 0);
    std::memcpy(bytes.data() + h->position, buffer.data(), static_cast<std::size_t>(n));
  }
  h->position += n;
  finish(dos_error::none);
  return io_result{n, dos_error::none};
}

dos_error dos_close(dos_handle handle) {
  if (const auto f = begin(op::close, 0)) {
    state().handles.erase(static_cast<int>(handle));  // a failed close still releases the handle
    return finish(f->error);
  }
  if (state().handles.erase(static_cast<int>(handle)) == 0) return finish(dos_error::invalid_handle);
  return finish(dos_error::none);
}

dos_error dos_flush(dos_handle handle) {
  if (const auto f = begin(op::flush, 0)) return finish(f->error);
  if (find_handle(handle) == nullptr) return finish(dos_error::invalid_handle);
  return finish(dos_error::none);
}

dos_error dos_flush_directory_of(std::string_view) {
  if (const auto f = begin(op::flush_directory, 0)) return finish(f->error);
  return finish(dos_error::none);
}

dos_error dos_set_length(dos_handle handle, std::int64_t length) {
  if (const auto f = begin(op::set_length, length)) return finish(f->error);
  const open_file* h = find_handle(handle);
  if (h == nullptr) return finish(dos_error::invalid_handle);
  auto& bytes = state().files[h->path].bytes;
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (length < 0) return finish(dos_error::invalid_function);
  if (length > size && length - size > room_to_grow()) return finish(dos_error::write_fault);
  bytes.resize(static_cast<std::size_t>(length), 0);
  return finish(dos_error::none);
}

dos_error dos_reserve(dos_handle handle, std::int64_t offset, std::int64_t length) {
  const auto f = begin(op::reserve, length);
  if (f && f->what == fault::refuse) return finish(f->error);
  const open_file* h = find_handle(handle);
  if (h == nullptr) return finish(dos_error::invalid_handle);
  if (!state().reserve_supported) return finish(dos_error::invalid_function);
  auto& bytes = state().files[h->path].bytes;
  const auto size = static_cast<std::int64_t>(bytes.size());
  const std::int64_t end = std::max(size, offset + length);
  const std::int64_t room = room_to_grow();
  if (f || end - size > room) {
    // As a real file system may, a failed reservation leaves part of it behind.
    const std::int64_t partial = f ? (end - size) / 2 : room;
    bytes.resize(static_cast<std::size_t>(size + std::min(partial, end - size)), 0);
    return finish(dos_error::write_fault);
  }
  bytes.resize(static_cast<std::size_t>(end), 0);
  return finish(dos_error::none);
}
