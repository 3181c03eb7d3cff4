#include "host/core/song_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/core/song_file_kind.h"

namespace host {

namespace {

// Of a file too long to play, enough to tell what it is.
constexpr size_t kHeadOfLongFile = kModMaxSongBytes;

std::string CannotRead(const std::string& path, const std::string& why) { return "cannot read '" + path + "': " + why; }

}  // namespace

std::string SongFileProblem(std::span<const uint8_t> head, uint64_t fileBytes) {
  if (std::string kind = NotAModSong(head, fileBytes); !kind.empty()) return kind;
  if (fileBytes <= kModMaxSongBytes) return "";
  return std::to_string(fileBytes) +
         " bytes: the player holds songs of at most 65535 bytes, as the presentation's loader reads the song as "
         "one 64 KB segment";
}

bool ReadSongFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    error = CannotRead(path, std::strerror(errno));
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = CannotRead(path, "not a regular file");
    return false;
  }
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    error = CannotRead(path, std::strerror(errno));
    return false;
  }
  const uint64_t size = static_cast<uint64_t>(info.st_size);
  const bool tooLong = size > kModMaxSongBytes;
  bytes.assign(tooLong ? kHeadOfLongFile : static_cast<size_t>(size), 0);
  if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    error = CannotRead(path, std::ferror(file.get()) ? std::strerror(errno) : "the file changed while it was read");
    return false;
  }
  // A file that grew since stat() would be cut silently; refuse it instead.
  if (!tooLong && std::fgetc(file.get()) != EOF) {
    error = CannotRead(path, "the file changed while it was read");
    return false;
  }
  if (const std::string problem = SongFileProblem(bytes, size); !problem.empty()) {
    error = path + ": " + problem;
    return false;
  }
  return true;
}

}  // namespace host
