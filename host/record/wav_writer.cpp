/*
 * Joins a WavStream to an OutputFile: the stream writes to the descriptor that the file opens, and
 * a failed Open or Finish discards the file.
 */
#include "host/record/wav_writer.h"

namespace host::record {

bool WavWriter::Open(const std::string& path, std::string& error) {
  // The header's sizes are completed last: the file must rewind.
  if (!file_.Prepare(path, OutputTarget::kSeekable, error)) return false;
  const int fd = file_.Open(error);
  if (fd < 0 || !stream_.Begin(fd, path, std::nullopt, error)) {
    file_.Discard();
    return false;
  }
  return true;
}

bool WavWriter::Write(const int16_t* samples, size_t frames, std::string& error) {
  if (!stream_.Write(samples, frames, error)) return false;
  // The next mark counts from the bytes now out, so one large write past several steps, say 9 MiB,
  // starts a single writeback.
  if (stream_.BytesOut() >= writebackAt_) {
    file_.StartWriteback(stream_.BytesOut());
    writebackAt_ = stream_.BytesOut() + kWritebackBytes;
  }
  return true;
}

bool WavWriter::Finish(std::string& error) {
  if (!stream_.Finish(error)) {
    Abandon();
    return false;
  }
  return file_.Commit(error);
}

void WavWriter::Abandon() { file_.Discard(); }

}  // namespace host::record
