// Where a recorder's file is written while it is being made. A regular file
// is written under a temporary name beside its final one and renamed into
// place only once it is complete, so an interrupted or failed recording never
// leaves a file under the name the user asked for that claims to be whole. A
// device or pipe (say /dev/null, /dev/full) is written in place: it cannot be
// renamed, and there is nothing on it to remove.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host::record {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;

  // Makes sure the file can be written (creating the empty temporary file);
  // false with a one-line reason when it cannot.
  bool Prepare(const std::string& path, std::string& error);

  const std::string& Path() const { return path_; }
  // The name the writer opens: the temporary file, or the device itself.
  const std::string& WritePath() const { return writePath_; }

  // Moves the complete file to its final name.
  bool Commit(std::string& error);
  // Removes what was written of an incomplete file.
  void Discard();

 private:
  std::string path_;
  std::string writePath_;
  bool inPlace_ = false;
  bool pending_ = false;  // the temporary file exists and is ours
};

// Writes a small file (a PNG) whole: to its temporary name, then renamed.
bool WriteWholeFile(const std::string& path, const uint8_t* bytes, size_t count,
                    std::string& error);

// "writing out.wav: No space left on device": the one line of a failed output.
std::string ErrnoMessage(const std::string& what, const std::string& path, int errnoValue);

}  // namespace host::record
