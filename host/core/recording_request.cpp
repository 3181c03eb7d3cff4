/*
 * Holds the rules on file names and picture sizes as functions of their arguments alone, so that
 * each caller gets the same answer.
 */
#include "host/core/recording_request.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <utility>

namespace host {

MediaKind MediaKindOf(std::string_view path) {
  if (path.empty()) return MediaKind::kNone;
  const size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  static constexpr std::array<std::pair<std::string_view, MediaKind>, 3> kExtensions = {{
      {".mkv", MediaKind::kMatroska},
      {".mp4", MediaKind::kMp4},
      {".wav", MediaKind::kWav},
  }};
  for (const auto& [extension, kind] : kExtensions) {
    // A name no longer than the extension is passed over, so "dir/.mkv" ends as kUnknown.
    if (name.size() <= extension.size()) continue;
    const std::string_view tail = name.substr(name.size() - extension.size());
    // Only the name's side is lowered, so the table must stay in lower case; the cast keeps
    // tolower from a negative char.
    const bool same = std::equal(tail.begin(), tail.end(), extension.begin(), [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) == b;
    });
    if (same) return kind;
  }
  return MediaKind::kUnknown;
}

int VideoWidthFor(int height, PictureAspect aspect) {
  // Rounds down twice, to a whole and then an even number: 100 rows at 4:3 give 133, then 132.
  const int64_t width = aspect == PictureAspect::k16x10 ? int64_t{height} * 16 / 10 : int64_t{height} * 4 / 3;
  return static_cast<int>(width - width % 2);
}

bool RecordSizeFits(int width, int height) {
  const auto fits = [](int side, int most) { return side >= kMinRecordSide && side <= most && side % 2 == 0; };
  return fits(width, kMaxRecordWidth) && fits(height, kMaxRecordHeight);
}

}  // namespace host
