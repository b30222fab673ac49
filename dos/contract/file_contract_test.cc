// The file services' contract: what every implementation of dos/file.h
// does, the POSIX and Win32 layers and the fake alike. The campaigns and
// crash states rest on the fake behaving as the real layer does, so it runs
// this same suite. Cases that only one host can set up say so.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "dos/contract/file_contract_env.h"
#include "dos/file.h"
#include "tests/support/byte_compare.h"

namespace {

using contract::host;

std::vector<std::uint8_t> bytes(std::string_view text) { return as_bytes(text); }

// A failed ASSERT_TRUE leaves only this helper: the case is marked failed, but the caller goes on
// with its next line.
void put(dos_handle handle, std::string_view text) {
  ASSERT_TRUE(transferred_whole(dos_write(handle, bytes(text)), text.size()));
}

// Makes a single read, so a short count comes back as a short string. A refusal gives "(refused)",
// which keeps it apart from the empty string read at the end of the file.
std::string get(dos_handle handle, std::size_t size) {
  std::vector<std::uint8_t> buffer(size);
  const io_result got = dos_read(handle, buffer);
  if (got.count < 0) return "(refused)";
  buffer.resize(static_cast<std::size_t>(got.count));
  return as_string(buffer);
}

class file_contract : public ::testing::Test {
 protected:
  // Runs before each case, so no case sees files or armed faults left by another.
  void SetUp() override { contract::begin_case(); }
};

}  // namespace

TEST_F(file_contract, opens_tell_their_refusals_apart) {
  contract::put_file("RO.DAT", "keep", true);
  contract::put_directory("SUB");
  struct row {
    const char* name;
    dos_error open;          // for reading and writing
    dos_error open_to_read;  // for reading only
  };
  // The two columns differ where the kind of access decides: RO.DAT refuses an open that could
  // write but allows one that only reads, under either spelling of its name.
  const std::array rows{
      row{"MISSING.DAT", dos_error::file_not_found, dos_error::file_not_found},
      row{"NOWHERE/X.DAT", dos_error::path_not_found, dos_error::path_not_found},
      // POSIX opens a directory for reading (its reads are then refused);
      // MS-DOS and Windows refuse the open.
      row{"SUB", dos_error::access_denied,
          contract::this_host() == host::posix ? dos_error::none : dos_error::access_denied},
      row{"RO.DAT", dos_error::access_denied, dos_error::none},
      row{"ro.dat", dos_error::access_denied, dos_error::none},  // names match without regard to case
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const open_result rw = dos_open(contract::path_of(r.name));
    EXPECT_EQ(r.open, rw.error);
    if (rw.error == dos_error::none) dos_close(rw.handle);
    const open_result ro = dos_open_for_reading(contract::path_of(r.name));
    EXPECT_EQ(r.open_to_read, ro.error);
    if (ro.error == dos_error::none) {
      // Of the rows, only RO.DAT in both spellings and, on POSIX, SUB can get this far, so the
      // bytes are either "keep" or a refused read.
      EXPECT_EQ(std::string_view(r.name) == "SUB" ? "(refused)" : "keep", get(ro.handle, 10));
      // The right to write is fixed at the open. A handle opened for reading refuses even one
      // byte, and the check after the loop shows the file unchanged.
      EXPECT_EQ(-1, dos_write(ro.handle, bytes("x")).count);
      dos_close(ro.handle);
    }
  }
  EXPECT_EQ("keep", contract::bytes_of("RO.DAT"));
}

TEST_F(file_contract, a_new_file_never_replaces_one_and_is_found_by_any_case) {
  contract::put_file("OLD.DAT", "old");
  // On a file system that tells case apart, an exclusive create of "old.dat" would succeed beside
  // OLD.DAT, so the layer itself has to look for a match in any case.
  for (const char* taken : {"OLD.DAT", "old.dat"}) {
    SCOPED_TRACE(taken);
    EXPECT_EQ(dos_error::file_exists, dos_create_new(contract::path_of(taken)).error);
  }
  EXPECT_EQ("old", contract::bytes_of("OLD.DAT"));

  const open_result made = dos_create_new(contract::path_of("NEW.DAT"));
  ASSERT_EQ(dos_error::none, made.error);
  put(made.handle, "new");
  EXPECT_EQ(dos_error::none, dos_close(made.handle));
  const open_result again = dos_open(contract::path_of("new.dat"));
  ASSERT_EQ(dos_error::none, again.error);
  EXPECT_EQ("new", get(again.handle, 10));
  dos_close(again.handle);
  // The file keeps the spelling it was created with, although it was last opened as "new.dat".
  EXPECT_EQ((std::vector<std::string>{"NEW.DAT", "OLD.DAT"}), contract::names());
}

TEST_F(file_contract, positions_lengths_and_transfers) {
  const open_result made = dos_create_new(contract::path_of("T.DAT"));
  ASSERT_EQ(dos_error::none, made.error);
  const dos_handle h = made.handle;
  put(h, "abcde");
  EXPECT_EQ(5, dos_file_length(h).count);
  // The write left the position at 5. From 1, a read of 10 gets the four bytes left and stops at 5
  // again, so the next read gets nothing.
  EXPECT_EQ(1, dos_seek(h, 1).count);
  EXPECT_EQ(5, dos_file_length(h).count);  // asking the length leaves the position
  EXPECT_EQ("bcde", get(h, 10));           // short at the end of the file
  EXPECT_EQ("", get(h, 10));               // nothing past it, and no refusal
  // The seek alone does not lengthen the file. The one byte written at 8 does, to 9, with bytes 5
  // to 7 as the gap.
  EXPECT_EQ(8, dos_seek(h, 8).count);      // past the end: the gap reads as zeros
  put(h, "z");
  EXPECT_EQ(9, dos_file_length(h).count);
  EXPECT_EQ(-1, dos_seek(h, -1).count);
  // Cuts away "de", the gap and the "z", which leaves the "abc" found after the close.
  EXPECT_EQ(dos_error::none, dos_set_length(h, 3));
  EXPECT_EQ(3, dos_file_length(h).count);
  // A reservation inside the file changes nothing; one past it adds zeros,
  // where the file system can reserve at all.
  EXPECT_EQ(dos_error::none, dos_reserve(h, 0, 2));
  EXPECT_EQ(3, dos_file_length(h).count);
  // Starts right at the end, so the length becomes 3 + 2 = 5 where space can be reserved and stays
  // 3 where invalid_function is the answer.
  const dos_error reserved = dos_reserve(h, 3, 2);
  EXPECT_TRUE(reserved == dos_error::none || reserved == dos_error::invalid_function);
  EXPECT_EQ(reserved == dos_error::none ? 5 : 3, dos_file_length(h).count);
  // Brings both outcomes back to 3 bytes, so the checks below need no branch.
  EXPECT_EQ(dos_error::none, dos_set_length(h, 3));
  EXPECT_EQ(dos_error::none, dos_flush(h));
  EXPECT_EQ(dos_error::none, dos_close(h));
  EXPECT_EQ("abc", contract::bytes_of("T.DAT"));

  contract::put_file("G.DAT", "");
  const open_result g = dos_open(contract::path_of("G.DAT"));
  ASSERT_EQ(dos_error::none, g.error);
  dos_seek(g.handle, 2);
  put(g.handle, "x");
  dos_close(g.handle);
  // The length 3 is given because a string built from the bare literal would stop at its first
  // zero byte.
  EXPECT_EQ(std::string("\0\0x", 3), contract::bytes_of("G.DAT"));
}

TEST_F(file_contract, locks_refuse_overlaps_only_and_end_with_the_handle) {
  contract::put_file("L.DAT", std::string(64, 'l'));
  const open_result a = dos_open(contract::path_of("L.DAT"));
  const open_result b = dos_open(contract::path_of("L.DAT"));
  ASSERT_EQ(dos_error::none, a.error);
  ASSERT_EQ(dos_error::none, b.error);
  ASSERT_EQ(dos_error::none, dos_lock(a.handle, 10, 10));  // bytes 10 to 19
  struct row {
    std::int64_t offset, length;
    dos_error expected;
  };
  // The first range shares byte 19 with the lock, the second covers 0 to 10 and shares byte 10,
  // and the third ends at 9 and only touches it.
  for (const row r :
       {row{19, 1, dos_error::lock_violation}, row{0, 11, dos_error::lock_violation}, row{0, 10, dos_error::none}}) {
    SCOPED_TRACE(std::to_string(r.offset) + "+" + std::to_string(r.length));
    // A second handle in the same process must conflict with the first. Classic POSIX record locks
    // belong to the process and would grant all three rows.
    const open_result c = dos_open(contract::path_of("L.DAT"));
    ASSERT_EQ(dos_error::none, c.error);
    EXPECT_EQ(r.expected, dos_lock(c.handle, r.offset, r.length));
    // Ends the lock the row may have gained, but must leave a's in place: the second row still
    // expects a refusal after the first row's handle is closed.
    dos_close(c.handle);
  }
  // Touching at the upper end is not overlapping either.
  EXPECT_EQ(dos_error::none, dos_lock(b.handle, 20, 5));
  dos_close(b.handle);
  EXPECT_EQ(dos_error::none, dos_close(a.handle));
  const open_result d = dos_open(contract::path_of("L.DAT"));
  // Granted only because closing a and b ended their locks on bytes 10 to 24.
  EXPECT_EQ(dos_error::none, dos_lock(d.handle, 0, 0));  // 0: to the end, however far
  const open_result e = dos_open(contract::path_of("L.DAT"));
  // Far beyond the file's 64 bytes, yet refused, so a length of 0 is not cut down to the file's
  // size at the time of locking.
  EXPECT_EQ(dos_error::lock_violation, dos_lock(e.handle, 1'000'000, 1));
  dos_close(e.handle);
  dos_close(d.handle);
}

TEST_F(file_contract, a_reader_asks_about_another_handles_lock_and_takes_none) {
  contract::put_file("T.EXE", std::string(30000, 't'));
  const open_result reader = dos_open_for_reading(contract::path_of("T.EXE"));
  const open_result editor = dos_open(contract::path_of("T.EXE"));
  ASSERT_EQ(dos_error::none, reader.error);
  ASSERT_EQ(dos_error::none, editor.error);
  EXPECT_EQ(dos_error::none, dos_test_lock(reader.handle, 0, 0));
  // Covers bytes 26892 to 27403, inside the 30000 written above, so bytes lie free on both sides
  // of the lock.
  ASSERT_EQ(dos_error::none, dos_lock(editor.handle, 26892, 512));  // as cfgtalvo locks its block
  EXPECT_EQ(dos_error::lock_violation, dos_test_lock(reader.handle, 0, 0));
  // Bytes 0 to 26891 stop just short of the lock, so the answer depends on the range asked about
  // and not on the file as a whole.
  EXPECT_EQ(dos_error::none, dos_test_lock(reader.handle, 0, 26892));  // the bytes before it
  EXPECT_EQ(dos_error::none, dos_test_lock(editor.handle, 0, 0));      // its own lock
  dos_close(editor.handle);
  EXPECT_EQ(dos_error::none, dos_test_lock(reader.handle, 0, 0));
  // Asking left no lock behind: a writer still gets its own.
  const open_result writer = dos_open(contract::path_of("T.EXE"));
  ASSERT_EQ(dos_error::none, writer.error);
  // The reader is still open here, so a lock left by its questions could not have gone with its
  // handle and would refuse this one.
  EXPECT_EQ(dos_error::none, dos_lock(writer.handle, 0, 0));
  dos_close(writer.handle);
  dos_close(reader.handle);
}

TEST_F(file_contract, an_unnamed_file_appears_only_when_named_and_never_over_another) {
  const open_result u = dos_create_unnamed(contract::path_of("U.DAT"));
  ASSERT_EQ(dos_error::none, u.error);
  put(u.handle, "whole");
  // The file is open and holds bytes, yet no listing shows it before it is named.
  EXPECT_EQ(std::vector<std::string>{}, contract::names());
  // The order matters for a power cut: the bytes are flushed before the name is given, so the name
  // cannot lead to unwritten data, and the directory is flushed last to make the name itself last.
  EXPECT_EQ(dos_error::none, dos_flush(u.handle));
  EXPECT_EQ(dos_error::none, dos_name_file(u.handle, contract::path_of("U.DAT")));
  EXPECT_EQ(dos_error::none, dos_flush_directory_of(contract::path_of("U.DAT")));
  EXPECT_EQ(dos_error::none, dos_close(u.handle));
  EXPECT_EQ("whole", contract::bytes_of("U.DAT"));

  // A name already taken, in any case, is refused at creation, before any bytes are written for
  // it.
  EXPECT_EQ(dos_error::file_exists, dos_create_unnamed(contract::path_of("u.dat")).error);
  const open_result late = dos_create_unnamed(contract::path_of("LATE.DAT"));
  ASSERT_EQ(dos_error::none, late.error);
  contract::put_file("LATE.DAT", "theirs");  // appears meanwhile
  put(late.handle, "ours");
  // The name was free at creation, so it has to be checked again when given. A rename that
  // replaces its target would destroy "theirs".
  EXPECT_EQ(dos_error::file_exists, dos_name_file(late.handle, contract::path_of("LATE.DAT")));
  dos_close(late.handle);
  EXPECT_EQ("theirs", contract::bytes_of("LATE.DAT"));

  const open_result dropped = dos_create_unnamed(contract::path_of("GONE.DAT"));
  ASSERT_EQ(dos_error::none, dropped.error);
  put(dropped.handle, "never named");
  // Closing without naming discards the file, so GONE.DAT is missing from the list below.
  dos_close(dropped.handle);
  EXPECT_EQ((std::vector<std::string>{"LATE.DAT", "U.DAT"}), contract::names());
}

TEST_F(file_contract, removing_takes_files_only) {
  contract::put_file("X.DAT", "x");
  contract::put_directory("SUB");
  EXPECT_EQ(dos_error::none, dos_remove(contract::path_of("x.dat")));
  // The removal above, asked in lower case, took this file, so the second one finds nothing.
  EXPECT_EQ(dos_error::file_not_found, dos_remove(contract::path_of("X.DAT")));
  EXPECT_EQ(dos_error::access_denied, dos_remove(contract::path_of("SUB")));
  // This case opens no file through the layer, so 99 names no open handle and closing it must be
  // an error.
  EXPECT_EQ(dos_error::invalid_handle, dos_close(static_cast<dos_handle>(99)));
  EXPECT_EQ(std::vector<std::string>{"SUB"}, contract::names());
}

TEST_F(file_contract, refused_flushes_and_full_disks_are_failures) {
  const open_result made = dos_create_new(contract::path_of("F.DAT"));
  ASSERT_EQ(dos_error::none, made.error);
  // Written before a fault is armed, so these four bytes are in the file whatever follows.
  put(made.handle, "data");
  // Nothing may come between arming and the flush: the fake ties the fault to its next operation,
  // whichever that is.
  if (contract::fail_next_flush()) {
    EXPECT_NE(dos_error::none, dos_flush(made.handle));
    EXPECT_EQ(dos_error::none, dos_flush(made.handle));  // the fault was the disk's, once
  }

  // As on MS-DOS, a full disk is a short count, not a refusal.
  if (contract::fail_next_write_as_full()) {
    // On the fake the limit is the 4 bytes now held, so none of "more" fits. On POSIX the host's
    // ENOSPC has to be turned into the same zero count.
    const io_result full = dos_write(made.handle, bytes("more"));
    EXPECT_EQ(0, full.count);
    EXPECT_EQ(dos_error::none, full.error);
  }
  dos_close(made.handle);
  EXPECT_EQ("data", contract::bytes_of("F.DAT"));
}

TEST_F(file_contract, a_pipe_opens_for_reading_at_once_and_is_a_device) {
  if (!contract::put_pipe("PIPE")) GTEST_SKIP() << "no named pipes here";
  // A plain blocking open of a pipe for reading on POSIX waits for a writer, and as none comes the
  // suite would hang here.
  const open_result pipe = dos_open_for_reading(contract::path_of("PIPE"));  // must not wait for a writer
  ASSERT_EQ(dos_error::none, pipe.error);
  EXPECT_TRUE(dos_is_device(pipe.handle));
  dos_close(pipe.handle);
  contract::put_file("F.DAT", "f");
  const open_result file = dos_open_for_reading(contract::path_of("F.DAT"));
  EXPECT_FALSE(dos_is_device(file.handle));
  dos_close(file.handle);
}

TEST_F(file_contract, a_length_past_2_gib_is_told_whole) {
  // 3221225472 bytes, above the 2147483647 a signed 32-bit length can hold.
  constexpr long long size = 3LL << 30;
  if (!contract::put_large_file("BIG.DAT", size)) GTEST_SKIP() << "cannot hold a 3 GiB file";
  const open_result big = dos_open(contract::path_of("BIG.DAT"));
  ASSERT_EQ(dos_error::none, big.error);
  EXPECT_EQ(size, dos_file_length(big.handle).count);
  dos_close(big.handle);
}

TEST_F(file_contract, a_positioned_read_takes_the_bytes_at_its_offset_whatever_came_before) {
  contract::put_file("F.DAT", "abcdefgh");
  const open_result f = dos_open_for_reading(contract::path_of("F.DAT"));
  ASSERT_EQ(dos_error::none, f.error);
  // Like get, but with the offset given in the call. Each read has a fresh buffer, cut to the
  // count returned.
  const auto read_at = [&](std::int64_t offset, std::size_t size) {
    std::vector<std::uint8_t> buffer(size);
    const io_result got = dos_read_at(f.handle, offset, buffer);
    if (got.count < 0) return std::string("(refused)");
    buffer.resize(static_cast<std::size_t>(got.count));
    return as_string(buffer);
  };
  EXPECT_EQ("bcde", read_at(1, 4));
  EXPECT_EQ("gh", read_at(6, 4));  // the file ends
  EXPECT_EQ("", read_at(100, 4));
  // Moves the handle's position to 5, which the read at 0 that follows must ignore.
  EXPECT_EQ(5, dos_seek(f.handle, 5).count);
  EXPECT_EQ("abc", read_at(0, 3));
  dos_expect_scattered_reads(f.handle);  // a hint: the bytes are the same
  // Asks for bytes 3 to 10 and gets the five that exist.
  EXPECT_EQ("defgh", read_at(3, 8));
  dos_close(f.handle);
}

namespace {

using span_found = std::array<std::int64_t, 2>;

// Packs both ends of the extent into one array so that a single comparison checks them. The error
// check does not stop the case, so the span is returned even after a failure.
span_found data_in(dos_handle handle, std::int64_t from, std::int64_t end) {
  const data_extent data = dos_next_data(handle, from, end);
  EXPECT_EQ(dos_error::none, data.error);
  return span_found{data.start, data.end};
}

}  // namespace

TEST_F(file_contract, data_is_found_where_it_was_written) {
  contract::put_file("F.DAT", "abcdefgh");
  const open_result f = dos_open_for_reading(contract::path_of("F.DAT"));
  ASSERT_EQ(dos_error::none, f.error);
  EXPECT_EQ((span_found{0, 8}), data_in(f.handle, 0, 8));
  EXPECT_EQ((span_found{3, 8}), data_in(f.handle, 3, 8));
  EXPECT_EQ((span_found{0, 5}), data_in(f.handle, 0, 5));  // cut at the end asked
  dos_close(f.handle);
}

TEST_F(file_contract, a_hole_is_told_as_one_or_as_data_and_reads_as_zeros) {
  constexpr long long size = 3LL << 30;
  if (!contract::put_large_file("BIG.DAT", size)) GTEST_SKIP() << "cannot hold a 3 GiB file";
  const open_result big = dos_open_for_reading(contract::path_of("BIG.DAT"));
  ASSERT_EQ(dos_error::none, big.error);
  constexpr std::int64_t from = 2LL << 30;
  // The window runs 1 MiB up from 2 GiB, inside the 3 GiB file, with offsets too large for 31
  // bits.
  constexpr std::int64_t end = from + (1 << 20);
  // A host that tells holes finds no data in one; one that does not calls it all data.
  const span_found found = data_in(big.handle, from, end);
  // An empty span at the end asked means no data was found; the whole window means the host calls
  // it all data.
  EXPECT_TRUE(found == (span_found{end, end}) || found == (span_found{from, end})) << found[0] << ".." << found[1];
  // Filled with 0xFF first, so zeros found afterwards must have come from the read.
  std::vector<std::uint8_t> zeros(4096, 0xFF);
  EXPECT_EQ(4096, dos_read_at(big.handle, from, zeros).count);
  EXPECT_EQ(std::vector<std::uint8_t>(4096, 0), zeros);
  dos_close(big.handle);
}
