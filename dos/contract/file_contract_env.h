// What the file services' contract test needs of each implementation it
// runs over: a fresh folder for every case, files put in and read back
// around the layer, and the faults that implementation can be made to meet.
// One suite, file_contract_test.cc, is linked once with each environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace contract {

enum class host : unsigned char { posix, win32, fake };

host this_host();

// Starts a case in a fresh, empty folder; the previous one is gone.
void begin_case();
// The path a program would type for `name` ("SUB/X.DAT") in the folder.
std::string path_of(std::string_view name);
void put_file(std::string_view name, std::string_view bytes, bool read_only = false);
void put_directory(std::string_view name);
// The bytes under `name` as they stand, or nothing when there is no file.
std::optional<std::string> bytes_of(std::string_view name);
// The names in the folder's top, as the host spells them, sorted.
std::vector<std::string> names();

// A named pipe under `name`. False where the implementation has none.
bool put_pipe(std::string_view name);
// A file of `size` bytes that need not take the disk space. False where
// the implementation cannot hold one.
bool put_large_file(std::string_view name, long long size);

// The next flush is refused by the host as a failing disk would refuse it.
// False where the implementation cannot be made to.
bool fail_next_flush();
// The next write is refused because the disk is full. False where the
// implementation cannot be made to.
bool fail_next_write_as_full();

}  // namespace contract
