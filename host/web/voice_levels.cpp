#include "host/web/voice_levels.h"

#include <algorithm>
#include <cmath>

#include "platform/machine/gf1_voice.h"

namespace host {

namespace {

// The player puts channel c on voice c + 1 (voice 0 is never used).
constexpr uint8_t kFirstChannelVoice = 1;
constexpr double kFullGain = 1 << 24;  // Gf1Voice's gains are x 2^24
constexpr double kMeterRangeDb = 48;

}  // namespace

ChannelLevels VoiceLevels(const machine::Gf1Card& card) {
  ChannelLevels levels{};
  for (int c = 0; c < kMeteredChannels; ++c) {
    const machine::Gf1Voice& voice = card.PeekVoice(static_cast<uint8_t>(kFirstChannelVoice + c));
    const int32_t gain = std::max(voice.gainLeft, voice.gainRight);
    if (!machine::Gf1VoiceRunning(voice) || gain <= 0) continue;
    const double db = 20 * std::log10(gain / kFullGain);
    const double fraction = std::clamp((db + kMeterRangeDb) / kMeterRangeDb, 0.0, 1.0);
    levels[static_cast<size_t>(c)] = static_cast<uint8_t>(std::lround(fraction * 255));
  }
  return levels;
}

}  // namespace host
