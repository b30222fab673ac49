// DBMAKE's console texts, written out by hand for the tests rather than taken
// from the program, so that a wrong text there shows.
#pragma once

#include <cstdint>
#include <string>

namespace dbmake_transcript {

inline const std::string title = "\r\nCreate/Expand Database File\r\n";
inline const std::string warning = "\r\nWarning: one map equals 512 x 1024 bytes of storage.";
inline const std::string allocate_prompt = "\r\nEnter number of maps to be allocated: ";
inline const std::string expand_prompt = "\r\nEnter number of maps to expand database: ";
inline const std::string allocating = "\r\nAllocating blocks...";
inline const std::string writing_maps = "\r\nWriting map blocks...";
inline const std::string writing_directory = "\r\nWriting global dir...";
inline const std::string created = "\r\n\r\nDatabase created.";
inline const std::string expanded = "\r\n\r\nDatabase expanded.";
inline const std::string open_error = "\r\nError opening file\r\n";
inline const std::string seek_eof_error = "\r\nUnable to seek to eof.";
inline const std::string saving_error = "\r\nI/O error saving file to disk.";
inline const std::string not_whole = "\r\nFile length is not a whole number of blocks; file left as it is.";
inline const std::string database_full = "\r\nDatabase file is full: no more maps will fit; file left as it is.";
inline const std::string not_database = "\r\nNot a database file: block 0 is not a map block; file left as it is.";
inline const std::string not_regular = "\r\nNot a database file: not a regular file; file left as it is.";
inline const std::string in_use = "\r\nDatabase file is in use by another run; file left as it is.";
inline const std::string undo_error = "\r\nUnable to undo an unfinished run; file left as it is.";
inline const std::string record_error = "\r\nUnable to make the rollback record; file left as it is.";
inline const std::string record_refused =
    "\r\nUnable to make the rollback record: an expansion needs write access to the database's directory; file left "
    "as it is.";
inline const std::string appeared = "\r\nDatabase file appeared meanwhile; it was left as it is.";

inline std::string exists(std::int64_t blocks) {
  return "\r\nDatabase file exists (" + std::to_string(blocks) + " blocks).\a";
}
inline std::string block_error(std::int64_t n) { return "\r\nI/O error on block " + std::to_string(n); }
// A block transfer that failed: `what` is "Seek", "Read" or "Write".
inline std::string block_failure(const char* what, std::int64_t n) {
  return "\r\n" + std::string(what) + " error, block " + std::to_string(n) + block_error(n);
}
// Block `n` is the first the allocation pass could not lay down.
inline std::string allocation_error(std::int64_t n) {
  return "\r\nI/O error on file, block " + std::to_string(n) + "\r\n";
}
inline std::string cut_back_error(std::int64_t blocks) {
  return "\r\nUnable to cut file back to " + std::to_string(blocks) + " blocks.";
}
inline std::string undone(std::int64_t blocks) {
  return "\r\nAn unfinished run was undone: the file is back to " + std::to_string(blocks) + " blocks.";
}
inline std::string too_many_maps(std::int64_t most) {
  return "\r\nToo many maps: no more than " + std::to_string(most) + " will fit in the file.";
}

// The start of a new database's and of an expansion's transcript, up to
// the map pass.
inline const std::string new_start = title + warning + allocate_prompt + allocating + writing_maps;
inline std::string expansion_start(std::int64_t blocks) {
  return title + exists(blocks) + warning + expand_prompt + allocating + writing_maps;
}

}  // namespace dbmake_transcript
