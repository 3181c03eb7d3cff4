/*
 * Settles the options that depend on one another, in two steps. RecordingChoicesOf notes which
 * options were named, not their values, which are already in the request. CompleteRecording then
 * has ApplyPreset fill what was left open and checks the result, in that order, since the checks
 * read the losslessness and picture size that a preset may have set. The request is changed in
 * place, even when an error text comes back.
 */
#include "host/core/recording_choices.h"

#include "host/core/picture_area.h"
#include "host/core/scanline_profile.h"
#include "platform/machine/host_sink.h"

namespace host {

namespace {

std::string Size(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

void ApplyPreset(const RecordingChoices& given, RecordingRequest& request) {
  int height = kDefaultVideoHeight;
  switch (given.preset) {
    case RecordingPreset::kNone: break;
    case RecordingPreset::kWeb:
      height = kWebVideoHeight;
      if (!given.fps) request.rate = VideoRate::k60;
      if (!given.crf) request.crf = kWebCrf;
      break;
    case RecordingPreset::kArchive:
      height = kArchiveVideoHeight;
      // A quality or colour choice given beside it is a lossy picture asked for.
      if (!given.crf && !given.chroma) request.lossless = true;
      break;
  }
  // The command line's size before a preset's, a preset's before the
  // settings file's (the command line overrides the file), and the file's
  // before the default.
  if (!given.size && (given.preset != RecordingPreset::kNone || !given.sizeInFile)) {
    // Reached without a preset too, so that the default width follows the aspect: 1080 rows give
    // 1440 at 4:3, 1728 at 16:10.
    request.videoHeight = height;
    request.videoWidth = VideoWidthFor(height, request.aspect);
  }
}

}  // namespace

RecordingChoices RecordingChoicesOf(RecordingPreset preset, std::span<const std::string_view> names) {
  RecordingChoices given;
  given.preset = preset;
  for (const std::string_view name : names) {
    // Each flag is ORed with itself, or the next name in the list would clear what an earlier one
    // had set.
    given.size = given.size || name == "--record-size";
    given.fps = given.fps || name == "--fps";
    given.crf = given.crf || name == "--crf";
    given.chroma = given.chroma || name == "--chroma";
    given.audioBitrate = given.audioBitrate || name == "--audio-bitrate";
    given.lossless = given.lossless || name == "--lossless";
    given.scanlines = given.scanlines || name == "--scanlines";
  }
  return given;
}

std::string CompleteRecording(const RecordingChoices& given, bool windowed, RecordingRequest& request) {
  ApplyPreset(given, request);
  const MediaKind kind = MediaKindOf(request.mediaPath);
  // Looks at the option given, not at request.lossless: the archive preset beside --crf or
  // --chroma has already left that off, so the pair is accepted.
  if (given.lossless && (given.crf || given.chroma)) {
    return std::string(given.crf ? "--crf" : "--chroma") + " does not go with --lossless (its picture is exact RGB)";
  }
  // Here the preset's losslessness counts as well, and the text names --lossless if it was given,
  // else the preset that caused it.
  if (request.lossless && kind != MediaKind::kMatroska) {
    return std::string(given.lossless ? "--lossless" : "--preset archive") +
           " needs --record with a .mkv file (its sound is FLAC, which MP4 players do not take)";
  }
  if (given.audioBitrate && kind != MediaKind::kMp4) {
    return "--audio-bitrate needs --record with a .mp4 file (a .mkv's sound is FLAC, lossless)";
  }
  if (given.scanlines && !windowed) {
    if (!IsVideo(kind)) return "--scanlines needs the window or --record with a .mkv or .mp4 file";
    // The rows of the picture fitted into the video decide, not the video's height, as the two can
    // differ when their shapes do.
    const int rows =
        FitPicture(request.videoWidth, request.videoHeight,
                   ShapeOf(machine::kFrameWidth, machine::kFrameHeight, request.aspect))
            .height;
    if (!ScanlinesFit(rows)) {
      return "--scanlines needs a picture of " + std::to_string(kScanlineMinRows) +
             " rows or more (3 for each VGA row); " + Size(request.videoWidth, request.videoHeight) + " gives it " +
             std::to_string(rows);
    }
    request.scanlines = true;
  }
  return {};
}

}  // namespace host
