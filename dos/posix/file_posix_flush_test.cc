// The flushes reach the disk: fsync is wrapped at link time
// (-Wl,--wrap=fsync) and every file it was called on is recorded.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "dos/file.h"
#include "tests/support/scratch_dir.h"

namespace {

using file_id = std::pair<dev_t, ino_t>;
std::vector<file_id> flushed;

file_id id_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(0, stat(path.c_str(), &st)) << path;
  return {st.st_dev, st.st_ino};
}

}  // namespace

// The names the linker's --wrap=fsync gives.
extern "C" int __real_fsync(int fd);   // NOLINT(bugprone-reserved-identifier)
extern "C" int __wrap_fsync(int fd) {  // NOLINT(bugprone-reserved-identifier)
  struct stat st {};
  if (fstat(fd, &st) == 0) flushed.emplace_back(st.st_dev, st.st_ino);
  return __real_fsync(fd);
}

TEST(dos_flush, flushes_the_file_of_the_handle) {
  scratch_dir dir;
  write_file(dir / "a.dat", {1});
  write_file(dir / "b.dat", {2});
  const open_result a = dos_open(dir / "a.dat");
  flushed.clear();
  ASSERT_EQ(dos_error::none, dos_flush(a.handle));
  EXPECT_EQ(std::vector<file_id>{id_of(dir / "a.dat")}, flushed);
  dos_close(a.handle);
}

TEST(dos_flush_directory_of, flushes_the_directory_that_holds_the_name) {
  scratch_dir dir;
  ASSERT_EQ(0, mkdir((dir / "sub").c_str(), 0755));
  flushed.clear();
  ASSERT_EQ(dos_error::none, dos_flush_directory_of(dir / "SUB/new.dat"));
  EXPECT_EQ(std::vector<file_id>{id_of(dir / "sub")}, flushed);

  // A bare name lies in the working directory.
  char here[4096];
  ASSERT_NE(nullptr, getcwd(here, sizeof here));
  ASSERT_EQ(0, chdir(dir.path.c_str()));
  flushed.clear();
  EXPECT_EQ(dos_error::none, dos_flush_directory_of("new.dat"));
  EXPECT_EQ(std::vector<file_id>{id_of(dir.path)}, flushed);
  ASSERT_EQ(0, chdir(here));
}
