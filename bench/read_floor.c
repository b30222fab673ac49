/* The least a reader of a database must do, for bench/talvoinfo.sh to set
 * talvoinfo beside: the same reads and the same check, with nothing else.
 *
 *   read_floor maps FILE   block 0, block 1 and the first block of every
 *                          later group, one 1 KiB pread each
 *   read_floor all FILE    every block, in 1 MiB preads into a page-aligned
 *                          buffer; each block its group's type table calls
 *                          free is tested for zero
 *   read_floor data FILE   the same check, reading only the ranges that
 *                          SEEK_DATA and SEEK_HOLE call data (collected
 *                          first, with POSIX_FADV_RANDOM); a hole is zero
 *
 * Prints how many blocks it read and how many free blocks are not zero.
 * Plain C with the C library alone, so that it measures the system, not us.
 * The zero test is the fastest we measured, as talvoinfo's is: a comparison
 * with a zero block, about 3 times as fast here as OR-ing 64-bit words and
 * 15 times a byte-by-byte search. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { block = 1024, group_blocks = 512, chunk = 1 << 20, page = 4096 };

static unsigned char table[group_blocks];
static int table_known;
static long long not_zero, blocks_read;

static void fail(const char *what) {
  perror(what);
  exit(2);
}

static void read_exactly(int fd, unsigned char *into, size_t size, off_t at) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd, into + done, size - done, at + (off_t)done);
    if (n <= 0) fail("pread");
    done += (size_t)n;
  }
  blocks_read += (long long)(size / block);
}

static const unsigned char zeros[block];

static int zero_block(const unsigned char *b) { return memcmp(b, zeros, block) == 0; }

/* Blocks first.. in file order, as talvoinfo checks them. */
static void check(const unsigned char *b, long long first, long long count) {
  for (long long i = 0; i < count; ++i, b += block) {
    long long entry = (first + i) % group_blocks;
    if (entry == 0) {
      table_known = b[0] == 1 || b[1020] == 1;
      memcpy(table, b, group_blocks);
    } else if (table_known && table[entry] == 0 && !zero_block(b)) {
      ++not_zero;
    }
  }
}

/* Whole blocks from byte `from` to `to` (both on block boundaries). */
static void check_range(int fd, unsigned char *buffer, off_t from, off_t to) {
  while (from < to) {
    off_t size = to - from < chunk ? to - from : chunk;
    read_exactly(fd, buffer, (size_t)size, from);
    check(buffer, from / block, size / block);
    from += size;
  }
}

/* Blocks from..to lie in a hole: zero, so only a group that starts there
 * changes what is known. */
static void skip_range(off_t from, off_t to) {
  long long first = from / block, end = to / block;
  if (first < end && (first % group_blocks == 0 || first / group_blocks != (end - 1) / group_blocks)) table_known = 0;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: read_floor maps|all|data FILE\n");
    return 2;
  }
  int fd = open(argv[2], O_RDONLY);
  if (fd < 0) fail(argv[2]);
  struct stat st;
  if (fstat(fd, &st) != 0) fail("fstat");
  off_t end = st.st_size / block * block;
  unsigned char *buffer = aligned_alloc(page, chunk);
  if (buffer == NULL) fail("aligned_alloc");

  if (strcmp(argv[1], "maps") == 0) {
    for (off_t at = 0; at < end; at += (off_t)group_blocks * block) {
      read_exactly(fd, buffer, block, at);
      check(buffer, at / block, 1);
      if (at == 0 && end > block) read_exactly(fd, buffer + block, block, block);
    }
  } else if (strcmp(argv[1], "all") == 0) {
    check_range(fd, buffer, 0, end);
  } else if (strcmp(argv[1], "data") == 0) {
    size_t count = 0, room = 1024;
    off_t(*ranges)[2] = malloc(room * sizeof *ranges);
    for (off_t at = 0; at < end;) {
      off_t data = lseek(fd, at, SEEK_DATA);
      if (data < 0 || data >= end) break;
      off_t hole = lseek(fd, data, SEEK_HOLE);
      if (hole < 0 || hole > end) hole = end;
      if (count == room) ranges = realloc(ranges, (room *= 2) * sizeof *ranges);
      if (ranges == NULL) fail("realloc");
      ranges[count][0] = data / block * block;
      ranges[count][1] = (hole + block - 1) / block * block;
      if (ranges[count][1] > end) ranges[count][1] = end;
      at = ranges[count++][1];
    }
    posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    off_t done = 0;
    for (size_t i = 0; i < count; ++i) {
      skip_range(done, ranges[i][0]);
      check_range(fd, buffer, ranges[i][0], ranges[i][1]);
      done = ranges[i][1];
    }
    skip_range(done, end);
    free(ranges);
  } else {
    fprintf(stderr, "read_floor: %s: not maps, all or data\n", argv[1]);
    return 2;
  }
  printf("%lld blocks read, %lld free blocks not zero\n", blocks_read, not_zero);
  free(buffer);
  close(fd);
  return 0;
}
