/*
 * Reads a whole song file into memory, checking its type and size by path before opening and
 * allocating. Every failure sets error and returns false; bytes stays untouched until the file is
 * open, but can hold a partial song after a failed read.
 */
#include "host/core/song_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace host {

bool ReadSongFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    error = "cannot read '" + path + "': " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = "cannot read '" + path + "': not a regular file";
    return false;
  }
  // A file of exactly the limit passes. The run's song size is later narrowed to 16 bits, where
  // 65536 would become 0.
  if (static_cast<uint64_t>(info.st_size) > kModMaxSongBytes) {
    error = "'" + path + "' is " + std::to_string(info.st_size) +
            " bytes: the player holds songs of at most 65535 bytes";
    return false;
  }
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
  if (!file) {
    error = "cannot read '" + path + "': " + std::strerror(errno);
    return false;
  }
  bytes.assign(static_cast<size_t>(info.st_size), 0);
  // An empty file skips the read and succeeds with no bytes. On a short read, ferror tells a disk
  // error from a file that shrank.
  if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    error = "cannot read '" + path + "': " + (std::ferror(file.get()) ? std::strerror(errno) : "the file changed while it was read");
    return false;
  }
  // A file that grew since stat() would be cut silently; refuse it instead.
  if (std::fgetc(file.get()) != EOF) {
    error = "cannot read '" + path + "': the file changed while it was read";
    return false;
  }
  return true;
}

}  // namespace host
