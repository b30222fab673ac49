/*
 * Exercises the POSIX file services on real files in scratch directories, checking both the error
 * a call returns and what is left on disk. The reason behind a refusal is read back by reporting
 * the last error into a file, so it has to be asked for straight after the call it belongs to.
 * Several tests change state that belongs to the whole process (resource limits, the working
 * directory, a drive variable, the two hooks for unnamed files) and set it back or clear it,
 * because later tests run in the same process. Forked children supply the runs that a signal ends
 * or that are already dead.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "dos/file.h"
#include "dos/posix/file_posix_test_hooks.h"
#include "dos/process.h"
#include "dos/report.h"
#include "tests/support/byte_compare.h"
#include "tests/support/scratch_dir.h"

namespace {

std::vector<std::uint8_t> bytes(std::string_view text) { return as_bytes(text); }

// The reason dos_report_last_error gives now, without the program's name.
std::string last_reason() {
  scratch_dir dir;
  // The report goes to descriptor 2 itself, so the descriptor is swapped for a file and put back
  // from this copy; without the copy the test program would lose its own error output.
  const int saved = dup(STDERR_FILENO);
  const int out = open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(out, STDERR_FILENO);
  dos_report_last_error("f");
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(out);
  const std::string line = as_string(*read_file(dir / "err"));
  // The marker is five characters long, so a line "prog: f: invalid file name" yields "invalid
  // file name". The line's newline is kept, which is why expected reasons end in one.
  const auto at = line.find(": f: ");
  return at == std::string::npos ? line : line.substr(at + 5);
}

// The iterator leaves out "." and ".." but does give other names that begin with a dot, so a
// hidden name counts as an entry.
std::size_t entries_in(const std::string& directory) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(directory), {}));
}

}  // namespace

TEST(dos_open, refuses_a_read_only_file_whoever_runs_it) {
  scratch_dir dir;
  write_file(dir / "ro.dat", bytes("keep"));
  // Mode 0444 lacks the owner's write bit. An ordinary user is stopped by the open itself; for
  // root the open succeeds, and the mode check made afterwards closes the descriptor and refuses.
  ASSERT_EQ(0, chmod((dir / "ro.dat").c_str(), 0444));
  // Root could open it on POSIX; MS-DOS would not, and neither do we.
  EXPECT_EQ(dos_error::access_denied, dos_open(dir / "ro.dat").error);
  EXPECT_TRUE(same_bytes(bytes("keep"), *read_file(dir / "ro.dat")));
}

TEST(dos_open, tells_the_refusals_apart) {
  scratch_dir dir;
  ASSERT_EQ(0, mkdir((dir / "sub").c_str(), 0755));
  EXPECT_EQ(dos_error::access_denied, dos_open(dir / "sub").error);
  // Both this and the next open fail with ENOENT on the host. They differ only in whether the
  // parent directory exists, which is looked up after the failure.
  EXPECT_EQ(dos_error::file_not_found, dos_open(dir / "missing.dat").error);
  EXPECT_EQ(dos_error::path_not_found, dos_open(dir / "missing/x.dat").error);
  EXPECT_EQ(dos_error::path_not_found, dos_open("C:\\TALVO.EXE").error);
}

TEST(dos_open, runs_out_of_handles_as_too_many_open_files) {
  scratch_dir dir;
  write_file(dir / "a.dat", {});
  rlimit saved{};
  ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &saved));
  std::vector<dos_handle> held;
  // Only the soft limit is lowered, so it can be raised again without privilege. With 16, new
  // descriptors are numbered 0 to 15, so the 32 tries below must meet a refusal.
  const rlimit low{16, saved.rlim_max};
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &low));
  open_result result;
  for (int i = 0; i < 32; ++i) {
    result = dos_open(dir / "a.dat");
    if (result.error != dos_error::none) break;
    held.push_back(result.handle);
  }
  // The handles are let go and the limit restored before the result is judged, so that a failed
  // check cannot leave the process short of descriptors.
  for (const dos_handle h : held) dos_close(h);
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &saved));
  EXPECT_EQ(dos_error::too_many_open_files, result.error);
}

TEST(dos_create_new, never_replaces_an_existing_file) {
  scratch_dir dir;
  write_file(dir / "routines.dat", bytes("old"));
  // The existing lower-case name counts as the upper-case one.
  EXPECT_EQ(dos_error::file_exists, dos_create_new(dir / "ROUTINES.DAT").error);
  EXPECT_TRUE(same_bytes(bytes("old"), *read_file(dir / "routines.dat")));

  const open_result made = dos_create_new(dir / "NEW.DAT");
  ASSERT_EQ(dos_error::none, made.error);
  const std::array<std::uint8_t, 3> data{1, 2, 3};
  EXPECT_EQ(3, dos_write(made.handle, data).count);
  EXPECT_EQ(dos_error::none, dos_flush(made.handle));
  EXPECT_EQ(dos_error::none, dos_close(made.handle));
  EXPECT_EQ(dos_error::none, dos_flush_directory_of(dir / "NEW.DAT"));
  EXPECT_TRUE(same_bytes(std::vector<std::uint8_t>{1, 2, 3}, *read_file(dir / "NEW.DAT")));
  struct stat st {};
  ASSERT_EQ(0, stat((dir / "NEW.DAT").c_str(), &st));
  EXPECT_NE(0u, st.st_mode & S_IWUSR);  // normal attributes: writable
}

TEST(dos_create_new, does_not_follow_a_dangling_link) {
  scratch_dir dir;
  ASSERT_EQ(0, symlink((dir / "target.dat").c_str(), (dir / "LINK.DAT").c_str()));
  // O_CREAT with O_EXCL fails on a symbolic link even if its target is missing; without O_EXCL the
  // host would follow the link and make the target.
  EXPECT_EQ(dos_error::file_exists, dos_create_new(dir / "LINK.DAT").error);
  EXPECT_NE(dos_error::none, dos_open(dir / "LINK.DAT").error);
  EXPECT_FALSE(read_file(dir / "target.dat").has_value());
}

// A hole in the middle, which only a host's own calls can make.
TEST(dos_next_data, finds_the_data_between_holes) {
  scratch_dir dir;
  constexpr off_t mib = 1 << 20;
  const int fd = open((dir / "f").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_LE(0, fd);
  // One byte at 1 MiB + 5 leaves a hole before it, and lengthening the file to 4 MiB leaves
  // another behind it.
  ASSERT_EQ(1, pwrite(fd, "x", 1, mib + 5));
  ASSERT_EQ(0, ftruncate(fd, 4 * mib));
  close(fd);
  const open_result f = dos_open_for_reading(dir / "f");
  ASSERT_EQ(dos_error::none, f.error);
  // With blocks of 4096 bytes and holes reported, this gives 1048576 to 1052672. Where they are
  // not reported it gives 0 to 4 MiB, so the checks ask only that the written byte lies inside the
  // extent.
  const data_extent first = dos_next_data(f.handle, 0, 4 * mib);
  ASSERT_EQ(dos_error::none, first.error);
  // A file system that tells holes gives the block written; one that does not, all of it.
  EXPECT_LE(first.start, mib + 5);
  EXPECT_GT(first.end, mib + 5);
  EXPECT_LE(first.end, 4 * mib);
  // A start of 0 means the file was given as one run of data, and then there is no trailing hole
  // to ask about.
  if (first.start > 0) {
    const data_extent rest = dos_next_data(f.handle, first.end, 4 * mib);  // a hole to the end
    EXPECT_EQ(4 * mib, rest.start);
    EXPECT_EQ(4 * mib, rest.end);
  }
  // The data runs on beyond this one-byte range, so the end has to be cut to the end asked for.
  const data_extent cut = dos_next_data(f.handle, first.start, first.start + 1);
  EXPECT_EQ(first.start + 1, cut.end);
  // 5 MiB lies beyond the end of the file, where SEEK_DATA fails with ENXIO; the answer is an
  // empty extent with both ends at 6 MiB.
  const data_extent past = dos_next_data(f.handle, 5 * mib, 6 * mib);
  EXPECT_EQ(past.start, past.end);
  dos_expect_scattered_reads(f.handle);
  dos_close(f.handle);
}

TEST(dos_write, a_size_limit_is_a_short_count) {
  scratch_dir dir;
  const open_result made = dos_create_new(dir / "FULL.DAT");
  ASSERT_EQ(dos_error::none, made.error);
  dos_start_up("file_posix_test");  // a size limit is a short write, not SIGXFSZ
  rlimit saved{};
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
  // The first block takes bytes 0 to 1023, and the second has room for 1500 - 1024 = 476. Its loop
  // then tries the other 548 bytes, meets EFBIG and returns the 476 without an error.
  const rlimit low{1500, saved.rlim_max};
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &low));
  const std::vector<std::uint8_t> block(1024, 0);
  const io_result first = dos_write(made.handle, block);
  const io_result second = dos_write(made.handle, block);
  // Nothing fits any more, yet EFBIG counts as a full disk, so the count is 0 and not the -1 of a
  // refusal.
  const io_result third = dos_write(made.handle, block);
  // Reserving has no short count to give, so the same limit comes back as an error here.
  const dos_error reserve = dos_reserve(made.handle, 0, 4096);
  // The limit holds for every file the process writes, so it is lifted before any check can print.
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &saved));
  dos_close(made.handle);
  EXPECT_EQ(1024, first.count);
  EXPECT_EQ(476, second.count);
  EXPECT_EQ(dos_error::none, second.error);
  EXPECT_EQ(0, third.count);
  EXPECT_EQ(dos_error::write_fault, reserve);
}

// A drive without a folder and a name MS-DOS refuses never reach the host:
// every service that takes a path refuses them alike, with the reason.
TEST(dos_file_services, refuse_an_unmapped_drive_and_a_refused_name_alike) {
  scratch_dir dir;
  // A valid unnamed file is needed so that naming it can be refused only on account of the path.
  const open_result held = dos_create_unnamed(dir / "HELD.DAT");
  ASSERT_EQ(dos_error::none, held.error);
  const std::function<dos_error(const std::string&)> services[] = {
      [](const std::string& p) { return dos_open(p).error; },
      [](const std::string& p) { return dos_open_for_reading(p).error; },
      [](const std::string& p) { return dos_create_new(p).error; },
      [](const std::string& p) { return dos_create_unnamed(p).error; },
      [&held](const std::string& p) { return dos_name_file(held.handle, p); },
      [](const std::string& p) { return dos_remove(p); },
      [](const std::string& p) { return dos_flush_directory_of(p); },
  };
  unsetenv("TALVO_DRIVE_C");
  const std::string cwd = std::filesystem::current_path();
  // Working inside the scratch directory means that a drive name taken for a plain host name would
  // create its file here, where the count at the end finds it.
  ASSERT_EQ(0, chdir(dir.path.c_str()));
  for (const auto& [path, reason] : {
           std::pair{std::string("C:ROUTINES.DAT"), std::string("drive C: is not mapped (set TALVO_DRIVE_C)")},
           std::pair{std::string("c:\\TALVO\\TALVO.EXE"), std::string("drive C: is not mapped (set TALVO_DRIVE_C)")},
           std::pair{dir / "A+B.DAT", std::string("invalid file name")},
           std::pair{dir / "  ", std::string("invalid file name")},
       }) {
    for (std::size_t i = 0; i < std::size(services); ++i) {
      SCOPED_TRACE(path + ", service " + std::to_string(i));
      EXPECT_EQ(dos_error::path_not_found, services[i](path));
      EXPECT_EQ(reason + "\n", last_reason());
    }
  }
  EXPECT_EQ(0, chdir(cwd.c_str()));
  // Closed before the count, because an unnamed file kept under a hidden name would be an entry of
  // the directory.
  dos_close(held.handle);
  EXPECT_EQ(0u, entries_in(dir.path));  // no "C:ROUTINES.DAT", nothing at all
}

TEST(dos_file_services, reach_a_mapped_drive) {
  scratch_dir dir;
  ASSERT_EQ(0, mkdir((dir / "talvo").c_str(), 0755));
  setenv("TALVO_DRIVE_C", dir.path.c_str(), 1);
  const open_result made = dos_create_new("c:routines.dat");
  ASSERT_EQ(dos_error::none, made.error);
  dos_close(made.handle);
  EXPECT_TRUE(read_file(dir / "routines.dat"));
  EXPECT_EQ(dos_error::file_exists, dos_create_new("C:ROUTINES.DAT").error);  // the same file, by its case
  // Backslashes separate directories and TALVO matches the existing "talvo", while the new file
  // keeps the case it was given. The removal below finds it again through forward slashes and
  // mixed case.
  const open_result inside = dos_create_new("C:\\TALVO\\TALVO.EXE");
  ASSERT_EQ(dos_error::none, inside.error);
  dos_close(inside.handle);
  EXPECT_TRUE(read_file(dir / "talvo/TALVO.EXE"));
  EXPECT_EQ(dos_error::none, dos_remove("C:/Talvo/Talvo.Exe"));
  EXPECT_FALSE(read_file(dir / "talvo/TALVO.EXE"));
  unsetenv("TALVO_DRIVE_C");
}

TEST(dos_lock, one_run_at_a_time_over_the_same_bytes) {
  scratch_dir dir;
  write_file(dir / "db.dat", std::vector<std::uint8_t>(4096, 0));
  const open_result first = dos_open(dir / "db.dat");
  // A second open gives a separate open file description, and that is what owns the lock; a
  // duplicated descriptor would share the first one's lock and not conflict.
  const open_result second = dos_open(dir / "DB.DAT");
  ASSERT_EQ(dos_error::none, first.error);
  ASSERT_EQ(dos_error::none, second.error);
  // Open-file-description locks: two handles of one process meet too.
  EXPECT_EQ(dos_error::none, dos_lock(first.handle, 100, 512));
  // A length of 0 reaches to the end of the file however far it grows, so this asks for every byte
  // and meets the held range, bytes 100 to 611.
  EXPECT_EQ(dos_error::lock_violation, dos_lock(second.handle, 0, 0));
  // Byte 611 is the last one held (100 + 512 - 1), and 612 is the first one free.
  EXPECT_EQ(dos_error::lock_violation, dos_lock(second.handle, 611, 1));
  EXPECT_EQ("in use by another run\n", last_reason());
  EXPECT_EQ(dos_error::none, dos_lock(second.handle, 612, 100));  // past the range
  // Programs that use POSIX record locks see it too.
  const int other = open((dir / "db.dat").c_str(), O_RDWR);
  // Zeroing the structure matters beyond the range: the open-file-description commands require
  // l_pid to be 0 and otherwise fail with EINVAL.
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 0;
  ASSERT_EQ(0, fcntl(other, F_OFD_GETLK, &probe));
  EXPECT_NE(F_UNLCK, probe.l_type);
  close(other);
  // The lock ends with its handle.
  dos_close(first.handle);
  // This handle still holds bytes 612 to 711, but a description does not conflict with itself; its
  // lock simply grows to the whole file.
  EXPECT_EQ(dos_error::none, dos_lock(second.handle, 0, 0));
  dos_close(second.handle);
}

// flock(1), as a backup script runs it, and the programs keep off each other.
TEST(dos_lock, an_exclusive_flock_holds_a_run_off_and_a_run_holds_it_off) {
  scratch_dir dir;
  write_file(dir / "db.dat", std::vector<std::uint8_t>(4096, 0));
  const int backup = open((dir / "db.dat").c_str(), O_RDONLY);
  ASSERT_EQ(0, flock(backup, LOCK_EX | LOCK_NB));
  const open_result run = dos_open(dir / "db.dat");
  ASSERT_EQ(dos_error::none, run.error);
  // The flock is tried before the record lock and without waiting, so the call returns at once and
  // with a reason of its own.
  EXPECT_EQ(dos_error::lock_violation, dos_lock(run.handle, 0, 0));
  EXPECT_EQ("held by another program's flock lock\n", last_reason());
  ASSERT_EQ(0, flock(backup, LOCK_UN));
  EXPECT_EQ(dos_error::none, dos_lock(run.handle, 0, 0));
  // Locking a range also takes a shared flock on the file, and that is what keeps an exclusive one
  // out until the run closes its handle.
  EXPECT_NE(0, flock(backup, LOCK_EX | LOCK_NB));
  EXPECT_EQ(EWOULDBLOCK, errno);
  dos_close(run.handle);
  EXPECT_EQ(0, flock(backup, LOCK_EX | LOCK_NB));
  close(backup);
}

// A file made unnamed, whether by O_TMPFILE or under a hidden name, appears
// only when named, never over another file, and never when let go.
TEST(dos_create_unnamed, appears_only_when_named_and_never_replaces) {
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "hidden name" : "O_TMPFILE");
    use_hidden_names_for_unnamed_files(hidden);
    scratch_dir dir;
    const open_result made = dos_create_unnamed(dir / "new.dat");
    ASSERT_EQ(dos_error::none, made.error);
    // The hidden file shows as ".new.dat.", the process number, a dot and a counter. The first
    // pass relies on a scratch file system with O_TMPFILE, since falling back to a hidden name
    // would leave an entry there too.
    ASSERT_EQ(static_cast<std::size_t>(hidden ? 1 : 0), entries_in(dir.path));
    ASSERT_EQ(5, dos_write(made.handle, bytes("whole")).count);
    EXPECT_FALSE(read_file(dir / "new.dat"));
    // Someone takes the name meanwhile: it stays theirs.
    write_file(dir / "new.dat", bytes("theirs"));
    // A refused naming leaves the handle, its data and any hidden name as they were, so the same
    // handle can be named again once the name is free.
    EXPECT_EQ(dos_error::file_exists, dos_name_file(made.handle, dir / "new.dat"));
    EXPECT_TRUE(same_bytes(bytes("theirs"), *read_file(dir / "new.dat")));
    ASSERT_EQ(0, unlink((dir / "new.dat").c_str()));
    EXPECT_EQ(dos_error::none, dos_name_file(made.handle, dir / "new.dat"));
    dos_close(made.handle);
    EXPECT_TRUE(same_bytes(bytes("whole"), *read_file(dir / "new.dat")));
    // One entry shows that the hidden name was given up when the file got its real one, and not
    // kept as a second link.
    EXPECT_EQ(1u, entries_in(dir.path));

    const open_result dropped = dos_create_unnamed(dir / "gone.dat");
    ASSERT_EQ(dos_error::none, dropped.error);
    // Closing an unnamed file discards it: a hidden name is unlinked, and an O_TMPFILE file goes
    // with its last descriptor. The one entry left is new.dat.
    dos_close(dropped.handle);
    EXPECT_EQ(1u, entries_in(dir.path));
    // A name taken already, a dangling link included, is told at once.
    std::filesystem::create_symlink("nowhere", dir / "link.dat");
    EXPECT_EQ(dos_error::file_exists, dos_create_unnamed(dir / "link.dat").error);
    EXPECT_EQ(dos_error::path_not_found, dos_create_unnamed(dir / "nodir/x.dat").error);
  }
  use_hidden_names_for_unnamed_files(false);
}

TEST(dos_is_device, tells_a_device_or_pipe_from_a_file) {
  scratch_dir dir;
  write_file(dir / "a.dat", bytes("x"));
  const open_result file = dos_open(dir / "a.dat");
  const open_result device = dos_open_for_reading("/dev/null");
  ASSERT_EQ(dos_error::none, device.error);
  EXPECT_FALSE(dos_is_device(file.handle));
  // Whatever is not a regular file counts as a device here, so the answer would be the same for a
  // pipe.
  EXPECT_TRUE(dos_is_device(device.handle));
  dos_close(file.handle);
  dos_close(device.handle);
}

TEST(dos_create_unnamed, a_break_leaves_no_hidden_name_behind) {
  scratch_dir dir;
  const pid_t child = fork();
  // The child leaves through _exit or the signal and never returns into the test runner. Codes 2
  // and 3 mean that the creation failed or that the signal did not end the process.
  if (child == 0) {
    dos_start_up("file_posix_test");
    use_hidden_names_for_unnamed_files(true);
    if (dos_create_unnamed(dir / "new.dat").error != dos_error::none) _exit(2);
    raise(SIGINT);
    _exit(3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Exit handlers do not run when a signal ends a process, so an empty directory shows that the
  // name was removed while the signal was being handled.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(SIGINT, WTERMSIG(status));
  EXPECT_EQ(0u, entries_in(dir.path));
}

// As on FAT: no O_TMPFILE, no hard links, no rename that keeps a name. The
// caller is told before anything is written, and nothing is left.
TEST(dos_create_unnamed, where_nothing_can_be_named_without_replacing_says_so_at_once) {
  // The hook skips O_TMPFILE as well, so a hidden file is made first, its trial renaming fails,
  // and it is unlinked before the refusal is returned.
  refuse_naming_without_replacing(true);
  scratch_dir dir;
  const open_result made = dos_create_unnamed(dir / "new.dat");
  EXPECT_EQ(dos_error::invalid_function, made.error);
  EXPECT_EQ("the file system cannot name a new file without replacing another\n", last_reason());
  EXPECT_EQ(0u, entries_in(dir.path));
  refuse_naming_without_replacing(false);
}

// A hidden file a killed run left is removed by the next creation beside
// it; one that a live run holds, or that is no hidden name of that file,
// stays.
TEST(dos_create_unnamed, removes_the_hidden_files_of_dead_runs) {
  scratch_dir dir;
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  // Waiting does more than keep order: a child not yet waited for still answers kill with signal 0
  // and would count as alive.
  waitpid(dead, nullptr, 0);
  const std::string stale = dir / (".new.dat." + std::to_string(dead) + ".0");
  const std::string held = dir / (".new.dat." + std::to_string(dead) + ".1");
  const std::string other = dir / (".other.dat." + std::to_string(dead) + ".0");
  // The files are fresh, well inside the 60 seconds after which age alone is enough, so only the
  // maker's death can make one stale.
  for (const std::string& path : {stale, held, other}) write_file(path, bytes("part"));
  const int holder = open(held.c_str(), O_RDWR);
  struct flock whole {};
  // With start and length left at 0 the lock covers the whole file; the cleanup tries the same
  // lock through its own descriptor and spares the file when it is refused.
  whole.l_type = F_WRLCK;
  ASSERT_EQ(0, fcntl(holder, F_OFD_SETLK, &whole));
  // Left-over files are looked for only on the way to making a hidden one; with O_TMPFILE at work
  // the cleanup would not run.
  use_hidden_names_for_unnamed_files(true);
  const open_result made = dos_create_unnamed(dir / "new.dat");
  use_hidden_names_for_unnamed_files(false);
  ASSERT_EQ(dos_error::none, made.error);
  dos_close(made.handle);
  close(holder);
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(held));
  EXPECT_TRUE(std::filesystem::exists(other));
}

TEST(dos_open_no_link, opens_a_plain_file_and_tells_what_else_is_there) {
  scratch_dir dir;
  write_file(dir / "a.dat", bytes("x"));
  std::filesystem::create_symlink("a.dat", dir / "link.dat");
  std::filesystem::create_symlink("nowhere", dir / "dangling.dat");
  ASSERT_EQ(0, mkfifo((dir / "fifo").c_str(), 0644));
  const open_result plain = dos_open_no_link(dir / "a.dat");
  EXPECT_EQ(dos_error::none, plain.error);
  dos_close(plain.handle);
  for (const char* name : {"link.dat", "dangling.dat"}) {
    // O_NOFOLLOW fails with ELOOP on the link itself, so it makes no difference whether the target
    // exists.
    EXPECT_EQ(dos_error::access_denied, dos_open_no_link(dir / name).error) << name;
    EXPECT_EQ("a symbolic link\n", last_reason()) << name;
    EXPECT_EQ(dos_entry::link, dos_entry_of(dir / name)) << name;
  }
  // Mode 0644 passes the check for writing, so the FIFO is refused only by the later test for a
  // regular file.
  EXPECT_EQ(dos_error::access_denied, dos_open_no_link(dir / "fifo").error);
  EXPECT_EQ(dos_entry::other, dos_entry_of(dir / "fifo"));
  EXPECT_EQ(dos_entry::file, dos_entry_of(dir / "a.dat"));
  EXPECT_EQ(dos_entry::directory, dos_entry_of(dir.path));
  EXPECT_EQ(dos_entry::none, dos_entry_of(dir / "gone"));
}

// The file a link names, as a path from the current directory, and its
// number and birth, which a file made afresh under a reused number does
// not share.
TEST(dos_path_of, follows_links_to_the_file_and_numbers_it) {
  scratch_dir dir;
  std::filesystem::create_directories(dir / "tgt");
  std::filesystem::create_directories(dir / "A");
  write_file(dir / "tgt/database.dat", bytes("x"));
  // The target is relative to the directory that holds the link, so from A it leads up and into
  // tgt.
  std::filesystem::create_symlink("../tgt/database.dat", dir / "A/database.dat");
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(dir / "A");
  const open_result opened = dos_open("database.dat");
  ASSERT_EQ(dos_error::none, opened.error);
  // The descriptor's own path ends in tgt/database.dat. It shares everything down to the scratch
  // directory with the current one, which goes one level deeper into A, hence one "../" and then
  // the rest.
  EXPECT_EQ("../tgt/database.dat", dos_path_of(opened.handle, "database.dat"));
  const file_number first = dos_file_number(opened.handle);
  dos_close(opened.handle);
  std::filesystem::current_path(dir / "tgt");
  const open_result direct = dos_open("database.dat");
  // Here the whole directory is shared, and only the file's own name remains.
  EXPECT_EQ("database.dat", dos_path_of(direct.handle, "database.dat"));
  EXPECT_EQ(first.number, dos_file_number(direct.handle).number);
  dos_close(direct.handle);
  // The working directory is put back before the scratch directory goes away, since relative paths
  // in later tests depend on it.
  std::filesystem::current_path(here);
  std::filesystem::remove(dir / "tgt/database.dat");
  write_file(dir / "tgt/database.dat", bytes("y"));
  const open_result again = dos_open(dir / "tgt/database.dat");
  const file_number second = dos_file_number(again.handle);
  dos_close(again.handle);
  // The file system may hand the freed number out again, in which case the birth time has to
  // differ. A birth of 0 means that none is reported, and the two files cannot then be told apart.
  EXPECT_TRUE(second.number != first.number || second.birth != first.birth || first.birth == 0);
}
