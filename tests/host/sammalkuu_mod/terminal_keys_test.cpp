#include "host/sammalkuu_mod/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace modtool {
namespace {

std::vector<PlayKey> Keys(TerminalKeys& keys, const std::string& bytes) {
  return keys.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(TerminalKeysTest, CharactersAndTheSequencesOfTheArrowsAndHome) {
  struct Case {
    std::string bytes;
    std::vector<PlayKey> keys;
  };
  const Case cases[] = {
      {" ", {{PlayKey::kPause}}},
      {"\x1b[C\x1b[D", {{PlayKey::kOn}, {PlayKey::kBack}}},
      {"\x1bOC\x1bOD", {{PlayKey::kOn}, {PlayKey::kBack}}},  // application cursor mode
      {"\x1b[H\x1bOH\x1b[1~\x1b[7~", {{PlayKey::kRestart}, {PlayKey::kRestart}, {PlayKey::kRestart}, {PlayKey::kRestart}}},
      {"\x1b[A\x1b[5~\x1b[1;5C", {}},  // Up, Page Up, Ctrl+Right: not ours, and nothing of them leaks
      {"18", {{PlayKey::kMute, 0}, {PlayKey::kMute, 7}}},
      {"90", {}},
      {"s3", {{PlayKey::kSolo, 2}}},
      {"sx2", {{PlayKey::kMute, 1}}},  // s then another key: no solo
      {"s9", {}},
      {"+=-", {{PlayKey::kLouder}, {PlayKey::kLouder}, {PlayKey::kSofter}}},
      {"npq", {{PlayKey::kNext}, {PlayKey::kPrevious}, {PlayKey::kQuit}}},
      {"\x1bq", {{PlayKey::kQuit}, {PlayKey::kQuit}}},  // Esc, then a key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    TerminalKeys keys;
    EXPECT_EQ(Keys(keys, c.bytes), c.keys);
    EXPECT_TRUE(keys.Flush().empty());
  }
}

// Esc alone is held until the next read shows that nothing followed; a
// sequence split over two reads is still one key.
TEST(TerminalKeysTest, EscAloneCountsOnceNothingFollowsIt) {
  TerminalKeys keys;
  EXPECT_TRUE(Keys(keys, "\x1b").empty());
  EXPECT_EQ(keys.Flush(), (std::vector<PlayKey>{{PlayKey::kQuit}}));
  EXPECT_TRUE(keys.Flush().empty());
  EXPECT_TRUE(Keys(keys, "\x1b[").empty());
  EXPECT_EQ(Keys(keys, "C"), (std::vector<PlayKey>{{PlayKey::kOn}}));
}

}  // namespace
}  // namespace modtool
