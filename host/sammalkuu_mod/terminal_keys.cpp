#include "host/sammalkuu_mod/terminal_keys.h"

namespace modtool {

namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr int kChannels = 8;

// A finished sequence after its ESC: the key it means, if one of ours.
bool SequenceKey(const std::string& sequence, PlayKey& key) {
  // "[C", "OC": cursor keys; "[H", "OH", "[1~", "[7~": Home.
  const std::string body = sequence.substr(1);
  if (body == "[C" || body == "OC") key = {PlayKey::kOn};
  else if (body == "[D" || body == "OD") key = {PlayKey::kBack};
  else if (body == "[H" || body == "OH" || body == "[1~" || body == "[7~") key = {PlayKey::kRestart};
  else return false;
  return true;
}

// A CSI sequence ends with a byte from 0x40 to 0x7E; an SS3 one with the
// byte after the O.
bool SequenceDone(const std::string& sequence) {
  if (sequence.size() < 3) return false;
  if (sequence[1] == 'O') return true;
  const auto last = static_cast<uint8_t>(sequence.back());
  return last >= 0x40 && last <= 0x7E;
}

}  // namespace

void TerminalKeys::Take(uint8_t byte, std::vector<PlayKey>& keys) {
  if (!sequence_.empty()) {
    if (sequence_.size() == 1 && byte != '[' && byte != 'O') {
      // Esc, then another key.
      sequence_.clear();
      keys.push_back({PlayKey::kQuit});
    } else {
      sequence_ += static_cast<char>(byte);
      if (SequenceDone(sequence_)) {
        PlayKey key{PlayKey::kQuit};
        if (SequenceKey(sequence_, key)) keys.push_back(key);
        sequence_.clear();
      }
      return;
    }
  }
  if (byte == kEscape) {
    solo_ = false;
    sequence_.assign(1, static_cast<char>(kEscape));
    return;
  }
  if (solo_) {
    solo_ = false;
    if (byte >= '1' && byte < '1' + kChannels) {
      keys.push_back({PlayKey::kSolo, static_cast<uint8_t>(byte - '1')});
      return;
    }
  }
  switch (byte) {
    case ' ': keys.push_back({PlayKey::kPause}); break;
    case '+':
    case '=': keys.push_back({PlayKey::kLouder}); break;
    case '-': keys.push_back({PlayKey::kSofter}); break;
    case 'n': keys.push_back({PlayKey::kNext}); break;
    case 'p': keys.push_back({PlayKey::kPrevious}); break;
    case 'q': keys.push_back({PlayKey::kQuit}); break;
    case 's': solo_ = true; break;
    default:
      if (byte >= '1' && byte < '1' + kChannels) keys.push_back({PlayKey::kMute, static_cast<uint8_t>(byte - '1')});
      break;
  }
}

std::vector<PlayKey> TerminalKeys::Feed(const uint8_t* bytes, size_t count) {
  std::vector<PlayKey> keys;
  for (size_t i = 0; i < count; ++i) Take(bytes[i], keys);
  return keys;
}

std::vector<PlayKey> TerminalKeys::Flush() {
  std::vector<PlayKey> keys;
  if (sequence_.size() == 1) keys.push_back({PlayKey::kQuit});
  // A sequence cut short is dropped rather than read as keys.
  sequence_.clear();
  return keys;
}

}  // namespace modtool
