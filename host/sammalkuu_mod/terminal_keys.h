// The keys of sammalkuu-mod's play, read from the bytes that a terminal in
// raw mode sends: single characters, and the escape sequences of the arrow
// keys and of Home (CSI "ESC [" and SS3 "ESC O" forms, as xterm, the Linux
// console and tmux send them). Esc alone is a key too; since it also
// starts every sequence, an Esc at the end of what has come is held until
// the next read shows whether more follows (Flush: nothing did).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace modtool {

struct PlayKey {
  enum Kind {
    kPause,     // Space
    kBack,      // Left: 5 s back
    kOn,        // Right: 5 s on
    kRestart,   // Home
    kMute,      // 1 to 8: that channel muted or unmuted
    kSolo,      // s and a digit: that channel alone, or all again
    kLouder,    // + or =
    kSofter,    // -
    kNext,      // n
    kPrevious,  // p
    kQuit,      // q, Esc
  };
  Kind kind;
  uint8_t channel = 0;  // kMute, kSolo: 0 for channel 1
  bool operator==(const PlayKey&) const = default;
};

class TerminalKeys {
 public:
  std::vector<PlayKey> Feed(const uint8_t* bytes, size_t count);
  // No more bytes came: a held Esc is the key itself.
  std::vector<PlayKey> Flush();

 private:
  void Take(uint8_t byte, std::vector<PlayKey>& keys);

  std::string sequence_;  // an escape sequence so far, from its ESC
  bool solo_ = false;     // an s came: a digit chooses the channel
};

}  // namespace modtool
