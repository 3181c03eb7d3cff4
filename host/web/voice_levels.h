// How loud each of a song's channels plays, for the page's level meters: read
// from the card's voices as they stand (channel c plays on voice c + 1),
// each the louder side's gain of a running voice on a 48 dB scale.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine/gf1_card.h"

namespace host {

inline constexpr int kMeteredChannels = 8;
using ChannelLevels = std::array<uint8_t, kMeteredChannels>;

// 0 for a stopped or silent voice, 255 at the card's full gain; below
// 48 dB under it, 0.
ChannelLevels VoiceLevels(const machine::Gf1Card& card);

}  // namespace host
