// In-memory files for the tests, with MS-DOS name rules in a simple form:
// either separator, and no regard to case. Files are inodes reached by
// names, so that a file can be made before it has a name; every change is
// held back from "the disk" until a flush, as a host's page cache holds it.
#include <algorithm>
#include <cstring>

#include "dos/fake/fake_dos.h"
#include "dos/fake/fake_state.h"
#include "dos/file.h"
#include "dos/name_rules.h"
#include "dos/process.h"

namespace fake_dos {

// The one instance is built on first use and lives until the program ends. `reset` assigns over it
// in place, so a reference to the state itself stays good, while pointers to a handle or an inode
// inside it do not.
fake_state& state() {
  static fake_state s;
  return s;
}

namespace {

using change = pending_change::kind;

// Gives the single spelling under which names are stored and looked up. For example
// `.\data\\a.dat\` becomes `DATA/A.DAT`. A lone `/` is kept as the root, and since doubled
// separators are already merged, one trailing separator at most is left to drop.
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

// `SRV/A.DAT` gives `SRV`, `/A.DAT` gives `/`, and a name with no separator gives the empty
// string, which stands for the top.
std::string parent_of(const std::string& name) {
  const auto slash = name.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : name.substr(0, slash);
}

// The top and the root count as present without being listed in `directories`; another parent must
// have been added there first.
bool parent_exists(const std::string& name) {
  const std::string parent = parent_of(name);
  return parent.empty() || parent == "/" || state().directories.count(parent) != 0;
}

// Why a new file may not take `name`, if it may not.
dos_error refusal_of_new_name(const std::string& name) {
  const auto& s = state();
  // An existing name is reported ahead of a missing parent. Both files and directories block the
  // name.
  if (s.directories.count(name) != 0 || s.names.count(name) != 0) return dos_error::file_exists;
  if (!parent_exists(name)) return dos_error::path_not_found;
  return dos_error::none;
}

// Records the operation and gives the fault injected at it, if any.
std::optional<injected_fault> begin(op kind, std::int64_t count) {
  auto& s = state();
  // Operations are numbered from 0, so the trace's size before the push is this one's number. The
  // record is pushed before the fault is looked up, so an operation that is refused or killed is
  // counted too.
  const std::size_t k = s.trace.size();
  s.trace.push_back(op_record{kind, count, dos_error::none});
  const auto it = s.faults.find(k);
  if (it == s.faults.end()) return std::nullopt;
  // A process that dies lets go of its handles, and so of its locks.
  if (it->second.what == fault::kill) {
    s.handles.clear();
    throw killed{};
  }
  // With breaks held back, the break is only noted and the operation then goes on as if no fault
  // had been injected.
  if (it->second.what == fault::interrupt) {
    // A break the run does not hold back ends the process where it is.
    if (!s.deferring_breaks) {
      s.handles.clear();
      throw killed{};
    }
    s.break_noted = true;
    return std::nullopt;
  }
  // Only a refusal or a short transfer gets this far. Callers that cannot be cut short treat both
  // as a refusal with the injected error.
  return it->second;
}

// A refusal whose reason is the one its number gives.
void note_refusal(dos_error error) {
  state().last_error = error;
  state().last_reason.clear();
}

// Writes its result into the newest trace record, so `begin` must have run first for the same
// operation. Success leaves `last_error` as it was: an earlier refusal stays on record until
// another one replaces it.
dos_error finish(dos_error error) {
  state().trace.back().result = error;
  if (error != dos_error::none) note_refusal(error);
  return error;
}

// A path as the services see it: its drive replaced by the drive's folder,
// and refused as the real layer refuses it.
struct fake_path {
  std::string name;
  dos_error error = dos_error::none;
  std::string reason;
};

// Records no operation and changes nothing. The services call it before `begin` but act on its
// error only afterwards, so a bad name still uses up an operation number and an injected fault
// takes precedence over it.
fake_path name_of(std::string_view path) {
  const named_path named = apply_name_rules(path);
  if (named.error != dos_error::none) return fake_path{{}, named.error, std::string(named.reason)};
  const drive_split split = split_drive(named.path);
  std::string typed = named.path;
  if (split.drive != 0) {
    const auto folder = state().drives.find(split.drive);
    if (folder == state().drives.end())
      return fake_path{{}, dos_error::path_not_found, unmapped_drive_reason(split.drive)};
    typed = on_drive(folder->second, split.rest);
  } else if (!state().current_directory.empty() && !path.empty() && path[0] != '/' && path[0] != '\\') {
    // The current directory is put in front only of a path with neither a drive nor a leading
    // separator: with `SRV` current, `a.dat` becomes `SRV/A.DAT`.
    typed = state().current_directory + "/" + typed;
  }
  return fake_path{normalise(typed), dos_error::none, {}};
}

dos_error refuse_path(const fake_path& path) {
  // `finish` clears the last reason, so the path's own reason has to be stored after it.
  finish(path.error);
  state().last_reason = path.reason;
  return path.error;
}

io_result fail(dos_error error) { return io_result{-1, finish(error)}; }

open_result refuse(dos_error error) { return open_result{dos_handle::none, finish(error)}; }

open_result refuse_open(const fake_path& path) { return open_result{dos_handle::none, refuse_path(path)}; }

// Makes an empty file with no name, in memory and on disk alike. The inode key and the file number
// come from separate counters, because `load_disk` may give a new inode the number of an old file.
int new_inode() {
  auto& s = state();
  const int inode = s.next_inode++;
  s.inodes[inode] = fake_file{};
  s.inodes[inode].number = s.next_number++;
  return inode;
}

// Each open gets its own position, starting at 0, and its own lock range, where -1 means none. Two
// handles on one file share its bytes but not these.
open_result grant(int inode, bool writable) {
  auto& s = state();
  const int h = s.next_handle++;
  s.handles[h] = open_file{inode, 0, writable, -1, 0};
  finish(dos_error::none);
  return open_result{static_cast<dos_handle>(h), dos_error::none};
}

// Gives null for a handle that is not open. The pointer is good until that handle is erased, since
// a map does not move its other entries.
open_file* find_handle(dos_handle handle) {
  auto& s = state();
  const auto it = s.handles.find(static_cast<int>(handle));
  return it == s.handles.end() ? nullptr : &it->second;
}

// A handle's inode is there to be found, because removing a name leaves the inode in place, and
// `load_disk` clears the handles together with the inodes.
fake_file& inode_of(const open_file& h) { return state().inodes[h.inode]; }

// Counts the bytes of each inode, including those that have no name. Without a limit the room is
// `INT64_MAX`; it stops at 0 when files added directly, or a limit set late, already exceed it.
std::int64_t room_to_grow() {
  auto& s = state();
  if (!s.disk_limit) return INT64_MAX;
  std::int64_t used = 0;
  for (const auto& [inode, f] : s.inodes) used += static_cast<std::int64_t>(f.bytes.size());
  return std::max<std::int64_t>(0, *s.disk_limit - used);
}

void put_bytes(std::vector<std::uint8_t>& bytes, std::int64_t offset, const std::vector<std::uint8_t>& data) {
  const auto end = static_cast<std::size_t>(offset) + data.size();
  // A write past the end fills the gap with zeros: 2 bytes at offset 6 of a 4-byte file give 8
  // bytes, with bytes 4 and 5 zero. The offset must not be negative.
  if (end > bytes.size()) bytes.resize(end, 0);
  std::copy(data.begin(), data.end(), bytes.begin() + offset);
}

// Applies one change to a file's bytes and to the names, as the program
// sees them or as they are on disk.
void apply(const pending_change& c, std::vector<std::uint8_t>& bytes, std::map<std::string, int>& names) {
  // The same step serves the program's view, the flushed view and the trial images of
  // `crash_states`, so a new kind of change needs handling only here. Links and unlinks leave
  // `bytes` alone.
  switch (c.what) {
    case change::data:
      put_bytes(bytes, c.offset, c.bytes);
      break;
    case change::length:
      bytes.resize(static_cast<std::size_t>(c.offset), 0);
      break;
    case change::link:
      names[c.name] = c.inode;
      break;
    case change::unlink:
      names.erase(c.name);
      break;
  }
}

// The program sees a change at once; the disk only once it is flushed.
void hold_back(pending_change c) {
  auto& s = state();
  // Applied before it is queued, because the move on the next line empties the change's bytes and
  // name.
  apply(c, s.inodes[c.inode].bytes, s.names);
  s.pending.push_back(std::move(c));
}

void change_bytes(int inode, std::int64_t offset, std::vector<std::uint8_t> data) {
  hold_back(pending_change{change::data, inode, offset, std::move(data), {}});
}

void change_length(int inode, std::int64_t length) { hold_back(pending_change{change::length, inode, length, {}, {}}); }

void link_name(const std::string& name, int inode) { hold_back(pending_change{change::link, inode, 0, {}, name}); }

// The name must exist: indexing `names` would otherwise add it with inode 0. `dos_remove` checks
// this before calling.
void unlink_name(const std::string& name) {
  hold_back(pending_change{change::unlink, state().names[name], 0, {}, name});
}

// Moves the held-back changes that `reached` picks onto the disk.
template <typename Pick>
void make_durable(Pick reached) {
  // Picked changes are applied in the order they were made, and the rest keep their order for a
  // later flush. A picked change may overtake an older one that stays pending, so a name can reach
  // the disk while its file's durable bytes are still empty.
  auto& s = state();
  std::vector<pending_change> still;
  for (pending_change& c : s.pending) {
    if (reached(c))
      apply(c, s.inodes[c.inode].durable, s.durable_names);
    else
      still.push_back(std::move(c));
  }
  s.pending = std::move(still);
}

bool lock_overlaps(const open_file& h, std::int64_t offset, std::int64_t length) {
  if (h.lock_offset < 0) return false;
  // Ranges are half-open, and a length of 0 reaches to the end of any file. A lock of 5 bytes at
  // 10 covers 10 to 14, so a request at 15 does not overlap it.
  const std::int64_t a_end = h.lock_length == 0 ? INT64_MAX : h.lock_offset + h.lock_length;
  const std::int64_t b_end = length == 0 ? INT64_MAX : offset + length;
  return h.lock_offset < b_end && offset < a_end;
}

// A link's target, as the host follows it.
std::string followed(const std::string& name) {
  // Follows one step only: a link whose target is itself a link is not chased further.
  const auto link = state().links.find(name);
  return link == state().links.end() ? name : link->second;
}

// Whether the unit of the file system's holes that holds byte `at` is all zero.
bool in_hole(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  const std::size_t unit = state().hole_unit;
  // A unit of 0 turns holes off, so the whole file counts as data. The test also keeps the
  // division below from dividing by zero.
  if (unit == 0) return false;
  // Rounds down to the unit's start: with a unit of 4096, byte 5000 belongs to the unit at 4096.
  // The last unit may be shorter, hence the `min` below; `at` must lie within the file.
  const std::size_t start = at / unit * unit;
  const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(start);
  return std::all_of(first, first + static_cast<std::ptrdiff_t>(std::min(unit, bytes.size() - start)),
                     [](std::uint8_t b) { return b == 0; });
}

// The start of the next unit on from byte `at`.
std::size_t next_unit(std::size_t at) { return (at / state().hole_unit + 1) * state().hole_unit; }

// Another run, or another handle, holds some of those bytes.
bool held_elsewhere(dos_handle handle, const open_file& h, std::int64_t offset, std::int64_t length) {
  // The mark for another run covers the whole file, whatever range is asked for.
  if (state().inodes[h.inode].locked_elsewhere) return true;
  // The asking handle is left out, so it may lock again over its own range.
  for (const auto& [other, o] : state().handles)
    if (other != static_cast<int>(handle) && o.inode == h.inode && lock_overlaps(o, offset, length)) return true;
  return false;
}

std::optional<int> inode_named(const std::string& name) {
  const auto it = state().names.find(followed(name));
  if (it == state().names.end()) return std::nullopt;
  return it->second;
}

// A host path takes no MS-DOS rule; the fake still matches it without
// regard to case, as it matches every name.
open_result open_existing(std::string_view path, op kind, bool writable, bool host_path = false) {
  // A host path skips `name_of` altogether, so neither mapped drives nor the current directory
  // apply to it.
  const fake_path named = host_path ? fake_path{normalise(path), dos_error::none, {}} : name_of(path);
  const std::string& name = named.name;
  if (const auto f = begin(kind, 0)) return refuse(f->error);
  if (named.error != dos_error::none) return refuse_open(named);
  auto& s = state();
  if (s.directories.count(name) != 0) return refuse(dos_error::access_denied);
  const std::optional<int> inode = inode_named(name);
  // The two errors tell a file missing from a known directory apart from a directory that is
  // itself missing.
  if (!inode) return refuse(parent_exists(name) ? dos_error::file_not_found : dos_error::path_not_found);
  if (writable && s.inodes[*inode].read_only) return refuse(dos_error::access_denied);
  return grant(*inode, writable);
}

}  // namespace

// Besides the files, this drops the trace, the injected faults, the mapped drives and the
// settings, so operation numbers start from 0 again.
void reset() { state() = fake_state{}; }

void set_input(std::string_view bytes) {
  state().input = std::string(bytes);
  state().input_at = 0;
}

void set_terminal(bool terminal) { state().terminal = terminal; }

const std::string& output() { return state().output; }

const std::string& errors() { return state().errors; }

// Sets up a file outside the numbered operations, with the same bytes in memory and on disk, so
// nothing is pending. An existing name is pointed at a new inode; handles opened before keep the
// old one.
void add_file(std::string_view path, const std::vector<std::uint8_t>& bytes, bool read_only) {
  auto& s = state();
  const std::string name = normalise(path);
  const int inode = new_inode();
  s.inodes[inode] = fake_file{bytes, bytes, read_only, false, false, s.inodes[inode].number};
  s.names[name] = inode;
  s.durable_names[name] = inode;
}

void add_device(std::string_view path) {
  add_file(path, {});
  state().inodes[state().names[normalise(path)]].device = true;
}

void add_directory(std::string_view path) { state().directories.insert(normalise(path)); }

void map_drive(char drive, std::string_view folder) {
  // Takes its key from `split_drive`, as `name_of` does, so the letter is stored in the form in
  // which it will be looked up.
  state().drives[split_drive(std::string{drive, ':'}).drive] = std::string(folder);
}

std::optional<std::vector<std::uint8_t>> file(std::string_view path) {
  // Only normalises the name: drives are not mapped here. With `C` mapped to `SRV`, a file made as
  // `C:ROUTINES.DAT` is found as `SRV/ROUTINES.DAT`.
  const std::optional<int> inode = inode_named(normalise(path));
  if (!inode) return std::nullopt;
  return state().inodes[*inode].bytes;
}

void hold_lock(std::string_view path) {
  // The mark belongs to the inode, so it applies under any name or link that leads there. A
  // missing file is passed over silently.
  if (const std::optional<int> inode = inode_named(normalise(path))) state().inodes[*inode].locked_elsewhere = true;
}

void change_file(std::string_view path, std::size_t offset, const std::vector<std::uint8_t>& bytes) {
  // Goes through the pending changes, so a power cut may lose it as it may the program's own
  // writes, but it records no operation and moves no handle's position.
  if (const std::optional<int> inode = inode_named(normalise(path)))
    change_bytes(*inode, static_cast<std::int64_t>(offset), bytes);
}

// Numbers count from 0 over the whole trace. A second fault at the same number replaces the first.
void inject(std::size_t k, fault what, dos_error error) { state().faults[k] = injected_fault{what, error}; }

void set_disk_limit(std::int64_t bytes) { state().disk_limit = bytes; }

void set_hole_unit(std::size_t bytes) { state().hole_unit = bytes; }

void set_reserve_supported(bool supported) { state().reserve_supported = supported; }

void set_unnamed_files_supported(bool supported) { state().unnamed_supported = supported; }

void set_file_numbers_last(bool last) { state().numbers_last = last; }

void add_link(std::string_view name, std::string_view target) { state().links[normalise(name)] = normalise(target); }

const std::vector<op_record>& trace() { return state().trace; }

std::size_t count_of(op kind) {
  const auto& t = state().trace;
  return static_cast<std::size_t>(
      std::count_if(t.begin(), t.end(), [kind](const op_record& r) { return r.kind == kind; }));
}

std::optional<std::size_t> nth(op kind, std::size_t n) {
  const auto& t = state().trace;
  // `n` counts from 0 and goes down only at records of the right kind, because `&&` stops before
  // the decrement at others. With writes at operations 1 and 2, asking for `n` = 1 gives 2.
  for (std::size_t k = 0; k < t.size(); ++k)
    if (t[k].kind == kind && n-- == 0) return k;
  return std::nullopt;
}

std::size_t operation_count() { return state().trace.size(); }

std::size_t open_handles() { return state().handles.size(); }

// Shows the files as the program sees them, unflushed changes included. A file made without a name
// does not appear until it is given one.
disk_image current_disk() {
  disk_image image;
  for (const auto& [name, inode] : state().names) {
    image.files[name] = state().inodes[inode].bytes;
    image.numbers[name] = state().inodes[inode].number;
  }
  image.directories = state().directories;
  return image;
}

// Gives the disk with none of the pending changes, with all of them, and with each one lost alone.
// That is at most n + 2 images for n changes: a pending write and a pending new name give four.
// With three or more pending, losing just two of them is not tried.
std::vector<disk_image> crash_states() {
  const auto& s = state();
  const std::size_t n = s.pending.size();
  auto image_keeping = [&](std::optional<std::size_t> lost_alone, bool keep_rest) {
    std::map<int, std::vector<std::uint8_t>> bytes;
    for (const auto& [inode, f] : s.inodes) bytes[inode] = f.durable;
    std::map<std::string, int> names = s.durable_names;
    // Replays onto copies of the durable bytes and names, in the order the changes were made, so
    // the live state is untouched. An empty `lost_alone` equals no index, so nothing is then left
    // out.
    for (std::size_t i = 0; i < n; ++i)
      if (keep_rest && i != lost_alone) apply(s.pending[i], bytes[s.pending[i].inode], names);
    disk_image image;
    for (const auto& [name, inode] : names) {
      image.files[name] = bytes[inode];
      image.numbers[name] = s.inodes.at(inode).number;
    }
    image.directories = s.directories;
    return image;
  };
  std::vector<disk_image> states{image_keeping(std::nullopt, false), image_keeping(std::nullopt, true)};
  // With a single change pending, losing it alone is the same as losing everything, so the extra
  // images start at two.
  for (std::size_t i = 0; n > 1 && i < n; ++i) states.push_back(image_keeping(i, true));
  std::vector<disk_image> distinct;
  // Equal images are merged, so with nothing pending the first two collapse into one.
  for (disk_image& image : states)
    if (std::find(distinct.begin(), distinct.end(), image) == distinct.end()) distinct.push_back(std::move(image));
  return distinct;
}

// Starts again from a disk image, such as one from `crash_states`, with no open handles, locks,
// pending changes or faults left. The trace, drives, links, current directory and disk limit carry
// over, so operation numbers go on from where they were.
void load_disk(const disk_image& image) {
  auto& s = state();
  s.inodes.clear();
  s.names.clear();
  s.durable_names.clear();
  s.pending.clear();
  s.handles.clear();
  s.faults.clear();
  s.deferring_breaks = false;
  s.break_noted = false;
  for (const auto& [name, bytes] : image.files) {
    add_file(name, bytes);
    const auto number = image.numbers.find(name);
    // `add_file` has just given the file a new number. The image's number is put back only when
    // numbers are set to last; otherwise the file looks like a different one after the restart.
    if (s.numbers_last && number != image.numbers.end()) s.inodes[s.names[name]].number = number->second;
  }
  s.directories = image.directories;
}

}  // namespace fake_dos

using namespace fake_dos;

open_result dos_open(std::string_view path) { return open_existing(path, op::open, true); }

// Opens read-only files too, and a later `dos_write` on the handle is refused with
// `access_denied`.
open_result dos_open_for_reading(std::string_view path) { return open_existing(path, op::open_for_reading, false); }

open_result dos_open_no_link(std::string_view path) {
  const fake_path named = name_of(path);
  // Links are caught here because `open_existing` would follow them. Each path through this
  // function calls `begin` once, so the open counts as one operation however it ends.
  if (named.error == dos_error::none && state().links.count(named.name) != 0) {
    if (const auto f = begin(op::open_no_link, 0)) return refuse(f->error);
    return refuse(dos_error::access_denied);
  }
  const open_result opened = open_existing(path, op::open_no_link, true);
  if (opened.error == dos_error::none && dos_is_device(opened.handle)) {
    // Erased directly, as `dos_close` would add an operation of its own. The refusal below then
    // overwrites the success already written to this open's record.
    state().handles.erase(static_cast<int>(opened.handle));
    return refuse(dos_error::access_denied);
  }
  return opened;
}

// Records no operation, so no fault can be injected here. It looks at the name itself: a link is
// reported as a link, whether or not its target exists.
dos_entry dos_entry_of(std::string_view path) {
  const fake_path named = name_of(path);
  if (named.error != dos_error::none) return dos_entry::none;
  auto& s = state();
  if (s.links.count(named.name) != 0) return dos_entry::link;
  if (s.directories.count(named.name) != 0) return dos_entry::directory;
  const auto inode = s.names.find(named.name);
  if (inode == s.names.end()) return dos_entry::none;
  return s.inodes[inode->second].device ? dos_entry::other : dos_entry::file;
}

// Works from the name alone and ignores the handle. A link gives its normalised target; any other
// name comes back exactly as it was passed.
std::string dos_path_of(dos_handle, std::string_view opened_as) {
  const std::string name = normalise(opened_as);
  const auto link = state().links.find(name);
  return link == state().links.end() ? std::string(opened_as) : link->second;
}

file_number dos_file_number(dos_handle handle) {
  const open_file* h = find_handle(handle);
  if (h == nullptr) return file_number{};
  return file_number{inode_of(*h).number, 0, state().numbers_last};
}

open_result dos_open_host_path_for_reading(std::string_view host_path) {
  return open_existing(host_path, op::open_for_reading, false, true);
}

open_result dos_create_new(std::string_view path) {
  const fake_path named = name_of(path);
  const std::string& name = named.name;
  if (const auto f = begin(op::create_new, 0)) return refuse(f->error);
  if (named.error != dos_error::none) return refuse_open(named);
  if (const dos_error refusal = refusal_of_new_name(name); refusal != dos_error::none) return refuse(refusal);
  const int inode = new_inode();
  // The new name is pending: until `dos_flush_directory_of` is called for it, a power cut may
  // leave no such file.
  link_name(name, inode);
  return grant(inode, true);
}

open_result dos_create_unnamed(std::string_view path) {
  const fake_path named = name_of(path);
  const std::string& name = named.name;
  if (const auto f = begin(op::create_unnamed, 0)) return refuse(f->error);
  if (named.error != dos_error::none) return refuse_open(named);
  // The name is checked although it is not taken, so a create that could not be named later fails
  // at once.
  if (const dos_error refusal = refusal_of_new_name(name); refusal != dos_error::none) return refuse(refusal);
  if (!state().unnamed_supported) return refuse(dos_error::invalid_function);
  // Nothing becomes pending, so a power cut leaves no sign of the file until `dos_name_file` links
  // it.
  return grant(new_inode(), true);
}

dos_error dos_name_file(dos_handle handle, std::string_view path) {
  const fake_path named = name_of(path);
  const std::string& name = named.name;
  if (const auto f = begin(op::name_file, 0)) return finish(f->error);
  if (named.error != dos_error::none) return refuse_path(named);
  const open_file* h = find_handle(handle);
  if (h == nullptr) return finish(dos_error::invalid_handle);
  // Checked again here, because another file may have taken the name since the unnamed one was
  // made.
  if (const dos_error refusal = refusal_of_new_name(name); refusal != dos_error::none) return finish(refusal);
  link_name(name, h->inode);
  return finish(dos_error::none);
}

dos_error dos_remove(std::string_view path) {
  const fake_path named = name_of(path);
  const std::string& name = named.name;
  if (const auto f = begin(op::remove, 0)) return finish(f->error);
  if (named.error != dos_error::none) return refuse_path(named);
  if (state().directories.count(name) != 0) return finish(dos_error::access_denied);
  // A link is removed itself and its target stays. This takes effect at once rather than becoming
  // pending.
  if (state().links.erase(name) != 0) return finish(dos_error::none);
  if (state().names.count(name) == 0)
    return finish(parent_exists(name) ? dos_error::file_not_found : dos_error::path_not_found);
  // Only the name goes: handles already open on the file can still read and write it.
  unlink_name(name);
  return finish(dos_error::none);
}

dos_error dos_lock(dos_handle handle, std::int64_t offset, std::int64_t length) {
  if (const auto f = begin(op::lock, length)) return finish(f->error);
  open_file* h = find_handle(handle);
  if (h == nullptr) return finish(dos_error::invalid_handle);
  if (held_elsewhere(handle, *h, offset, length)) return finish(dos_error::lock_violation);
  // A handle holds one range at a time, so a new lock replaces its earlier one. Closing the handle
  // releases it.
  h->lock_offset = offset;
  h->lock_length = length;
  return finish(dos_error::none);
}

dos_error dos_test_lock(dos_handle handle, std::int64_t offset, std::int64_t length) {
  if (const auto f = begin(op::test_lock, length)) return finish(f->error);
  const open_file* h = find_handle(handle);
  if (h == nullptr) return finish(dos_error::invalid_handle);
  if (held_elsewhere(handle, *h, offset, length)) return finish(dos_error::lock_violation);
  return finish(dos_error::none);
}

bool dos_is_device(dos_handle handle) {
  const open_file* h = find_handle(handle);
  return h != nullptr && inode_of(*h).device;
}

io_result dos_file_length(dos_handle handle) {
  if (const auto f = begin(op::length, 0)) return fail(f->error);
  const open_file* h = find_handle(handle);
  if (h == nullptr) return fail(dos_error::invalid_handle);
  finish(dos_error::none);
  return io_result{static_cast<std::int64_t>(inode_of(*h).bytes.size()), dos_error::none};
}

io_result dos_seek(dos_handle handle, std::int32_t offset) {
  if (const auto f = begin(op::seek, offset)) return fail(f->error);
  open_file* h = find_handle(handle);
  if (h == nullptr) return fail(dos_error::invalid_handle);
  // The position counts from the start of the file. It may lie past the end: a read there gives 0
  // bytes and a write fills the gap with zeros.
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
  const auto& bytes = inode_of(*h).bytes;
  const auto size = static_cast<std::int64_t>(bytes.size());
  // With 100 bytes in the file and the position at 90, asking for 40 gives 10. A position past the
  // end makes the difference negative, which is raised to 0.
  const std::int64_t n = std::clamp<std::int64_t>(size - h->position, 0, static_cast<std::int64_t>(asked));
  if (n > 0) std::memcpy(buffer.data(), bytes.data() + h->position, static_cast<std::size_t>(n));
  h->position += n;
  finish(dos_error::none);
  // Compared with the whole buffer rather than `asked`, so an injected short read is reported as
  // ended early too. `note_refusal` clears the reason, so it must come before the reason is set.
  if (n < static_cast<std::int64_t>(buffer.size())) {
    note_refusal(dos_error::none);
    state().last_reason = ended_early_reason;
  }
  return io_result{n, dos_error::none};
}

io_result dos_read_at(dos_handle handle, std::int64_t offset, std::span<std::uint8_t> buffer) {
  std::size_t asked = buffer.size();
  if (const auto f = begin(op::read_at, static_cast<std::int64_t>(asked))) {
    if (f->what != fault::short_transfer) return fail(f->error);
    asked /= 2;
  }
  // Reads at the given offset and leaves the handle's position alone, so it can be mixed with
  // `dos_read`.
  const open_file* h = find_handle(handle);
  if (h == nullptr) return fail(dos_error::invalid_handle);
  if (offset < 0) return fail(dos_error::invalid_function);
  const auto& bytes = inode_of(*h).bytes;
  const auto size = static_cast<std::int64_t>(bytes.size());
  const std::int64_t n = std::clamp<std::int64_t>(size - offset, 0, static_cast<std::int64_t>(asked));
  if (n > 0) std::memcpy(buffer.data(), bytes.data() + offset, static_cast<std::size_t>(n));
  finish(dos_error::none);
  return io_result{n, dos_error::none};
}

data_extent dos_next_data(dos_handle handle, std::int64_t from, std::int64_t end) {
  if (const auto f = begin(op::find_data, from)) return data_extent{from, from, finish(f->error)};
  const open_file* h = find_handle(handle);
  if (h == nullptr) return data_extent{from, from, finish(dos_error::invalid_handle)};
  const auto& bytes = inode_of(*h).bytes;
  const auto stop = static_cast<std::size_t>(std::clamp<std::int64_t>(end, 0, static_cast<std::int64_t>(bytes.size())));
  // The start is not rounded down to a unit: asking from 5000 inside a data unit gives an extent
  // that starts at 5000.
  auto at = static_cast<std::size_t>(std::max<std::int64_t>(from, 0));
  while (at < stop && in_hole(bytes, at)) at = next_unit(at);
  std::size_t data_end = at;
  while (data_end < stop && !in_hole(bytes, data_end)) data_end = state().hole_unit == 0 ? stop : next_unit(data_end);
  finish(dos_error::none);
  // With no data left, both ends are the caller's `end`, even when that lies past the end of the
  // file.
  if (at >= stop) return data_extent{end, end, dos_error::none};
  // Whole units may run past the file or the range asked for, so the end is cut back to `stop`.
  return data_extent{static_cast<std::int64_t>(at), static_cast<std::int64_t>(std::min(data_end, stop)),
                     dos_error::none};
}

void dos_expect_scattered_reads(dos_handle) {}

io_result dos_write(dos_handle handle, std::span<const std::uint8_t> buffer) {
  std::size_t asked = buffer.size();
  if (const auto f = begin(op::write, static_cast<std::int64_t>(asked))) {
    if (f->what != fault::short_transfer) return fail(f->error);
    // With `asked` itself halved, an injected short write that fits on the disk does not count as
    // a full disk below, and the last error stays as it was.
    asked /= 2;
  }
  open_file* h = find_handle(handle);
  if (h == nullptr) return fail(dos_error::invalid_handle);
  if (!h->writable) return fail(dos_error::access_denied);
  fake_file& f = inode_of(*h);
  // A device accepts the bytes and drops them: nothing is stored or pending, and the position does
  // not move.
  if (f.device) {
    finish(dos_error::none);
    return io_result{static_cast<std::int64_t>(asked), dos_error::none};
  }
  const auto size = static_cast<std::int64_t>(f.bytes.size());
  // A full disk takes what still fits and no more, like a short DOS write.
  const std::int64_t room = room_to_grow();
  std::int64_t n = static_cast<std::int64_t>(asked);
  // Only growth needs room, so overwriting works on a full disk. With a limit of 1500 and 1024
  // bytes written, a second 1024 at the end would grow by 1024 with room for 476, so n becomes
  // 1024 + 476 - 1024 = 476.
  if (std::max(h->position + n, size) - size > room) n = std::max<std::int64_t>(0, size + room - h->position);
  if (n > 0) change_bytes(h->inode, h->position, std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + n));
  h->position += n;
  finish(dos_error::none);
  // As on a host, the reason for a short count is the full disk, not an earlier refusal's.
  if (n < static_cast<std::int64_t>(asked)) note_refusal(dos_error::write_fault);
  return io_result{n, dos_error::none};
}

dos_error dos_close(dos_handle handle) {
  if (const auto f = begin(op::close, 0)) {
    state().handles.erase(static_cast<int>(handle));  // a failed close still releases the handle
    return finish(f->error);
  }
  // Closing releases the handle's lock but flushes nothing, so its changes stay pending.
  if (state().handles.erase(static_cast<int>(handle)) == 0) return finish(dos_error::invalid_handle);
  return finish(dos_error::none);
}

dos_error dos_flush(dos_handle handle) {
  if (const auto f = begin(op::flush, 0)) return finish(f->error);
  const open_file* h = find_handle(handle);
  if (h == nullptr) return finish(dos_error::invalid_handle);
  const int inode = h->inode;
  // Picks by inode, so writes made through other handles on the same file are flushed as well.
  // Names are left pending: a new file needs `dos_flush_directory_of` too before it is sure to
  // last.
  make_durable([inode](const pending_change& c) {
    return c.inode == inode && (c.what == change::data || c.what == change::length);
  });
  return finish(dos_error::none);
}

dos_error dos_flush_directory_of(std::string_view path) {
  const fake_path named = name_of(path);
  const std::string directory = parent_of(named.name);
  if (const auto f = begin(op::flush_directory, 0)) return finish(f->error);
  if (named.error != dos_error::none) return refuse_path(named);
  // Takes only names directly in that directory, not those in directories below it. The path
  // itself need not exist, so a removal can be flushed by the name just removed.
  make_durable([&directory](const pending_change& c) {
    return (c.what == change::link || c.what == change::unlink) && parent_of(c.name) == directory;
  });
  return finish(dos_error::none);
}

dos_error dos_set_length(dos_handle handle, std::int64_t length) {
  if (const auto f = begin(op::set_length, length)) return finish(f->error);
  const open_file* h = find_handle(handle);
  if (h == nullptr) return finish(dos_error::invalid_handle);
  const auto size = static_cast<std::int64_t>(inode_of(*h).bytes.size());
  if (length < 0) return finish(dos_error::invalid_function);
  // Only growth is held to the disk limit; a file can be shortened on a full disk. Added bytes are
  // zeros.
  if (length > size && length - size > room_to_grow()) return finish(dos_error::write_fault);
  change_length(h->inode, length);
  return finish(dos_error::none);
}

dos_error dos_reserve(dos_handle handle, std::int64_t offset, std::int64_t length) {
  const auto f = begin(op::reserve, length);
  // Only a plain refusal ends here. A short transfer is kept in `f` to make the reservation fail
  // partway below.
  if (f && f->what == fault::refuse) return finish(f->error);
  const open_file* h = find_handle(handle);
  if (h == nullptr) return finish(dos_error::invalid_handle);
  if (!state().reserve_supported) return finish(dos_error::invalid_function);
  const auto size = static_cast<std::int64_t>(inode_of(*h).bytes.size());
  // The end is never below the present size, so reserving a range inside the file does not shorten
  // it.
  const std::int64_t end = std::max(size, offset + length);
  const std::int64_t room = room_to_grow();
  if (f || end - size > room) {
    // As a real file system may, a failed reservation leaves part of it behind.
    const std::int64_t partial = f ? (end - size) / 2 : room;
    // An injected failure keeps half the growth: from 1000 bytes towards 5096 the file ends at
    // 3048. On a full disk it grows by the room that is left, which may be 0.
    change_length(h->inode, size + std::min(partial, end - size));
    return finish(dos_error::write_fault);
  }
  change_length(h->inode, end);
  return finish(dos_error::none);
}

// Records no operation, and sets the last error directly because `finish` would overwrite the
// result of whatever operation came before. The path is looked up as given, without the current
// directory in front.
dos_error dos_change_directory(std::string_view host_path) {
  auto& s = fake_dos::state();
  const std::string name = fake_dos::normalise(host_path);
  if (s.directories.count(name) == 0) {
    s.last_error = dos_error::path_not_found;
    s.last_reason.clear();
    return dos_error::path_not_found;
  }
  s.current_directory = name;
  return dos_error::none;
}
