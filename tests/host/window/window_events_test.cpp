/*
 * Synthetic SDL events go into the queue, and the tests check how one poll sorts them into a
 * WindowEvents. Each test pushes its events first, then calls PollWindowEvents once on a fresh
 * WindowEvents and checks the fields it filled. The fixture starts just SDL's event subsystem, so
 * no window has to exist. Key presses split two ways: the host's own keys become an ordered list
 * of HostKey values, and the rest are counted for the PC.
 */
#include "host/window/window_events.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace host {
namespace {

class WindowEventsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

  // The modifiers are part of the pushed event and do not carry over from an earlier Alt or Shift
  // press, so a chord must pass its mod with the key itself. SDL_PushEvent returns 1 when the
  // event was queued, 0 when a filter dropped it and a negative value on error. A failed ASSERT
  // here leaves only this helper, not the test that called it.
  static void Key(bool down, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = KMOD_NONE, bool repeat = false) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
};

TEST_F(WindowEventsTest, HostKeysNeverReachThePcAndOtherKeysAllDo) {
  Key(true, SDLK_a, SDL_SCANCODE_A);  // the PC's: a make and a break code
  Key(false, SDLK_a, SDL_SCANCODE_A);
  Key(true, SDLK_SPACE, SDL_SCANCODE_SPACE);
  Key(true, SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, true);  // held: no second pause
  Key(false, SDLK_SPACE, SDL_SCANCODE_SPACE);
  Key(true, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT);
  Key(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
  Key(false, SDLK_LALT, SDL_SCANCODE_LALT);
  Key(false, SDLK_RETURN, SDL_SCANCODE_RETURN);  // Alt let go first: still the host's
  Key(true, SDLK_RETURN, SDL_SCANCODE_RETURN);   // Enter alone is the PC's
  Key(true, SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS);
  Key(true, SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, KMOD_NONE, true);  // the volume follows a held key
  Key(true, SDLK_MINUS, SDL_SCANCODE_MINUS);
  Key(true, SDLK_m, SDL_SCANCODE_M);
  Key(true, SDLK_F11, SDL_SCANCODE_F11);
  Key(true, SDLK_F12, SDL_SCANCODE_F12);
  Key(true, SDLK_q, SDL_SCANCODE_Q);
  Key(true, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  Key(true, SDLK_LEFT, SDL_SCANCODE_LEFT);
  Key(true, SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, true);  // a held seek goes on
  Key(true, SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_LSHIFT);
  Key(true, SDLK_HOME, SDL_SCANCODE_HOME);
  Key(true, SDLK_HOME, SDL_SCANCODE_HOME, KMOD_NONE, true);  // a held restart does not
  Key(true, SDLK_END, SDL_SCANCODE_END);
  Key(true, SDLK_PERIOD, SDL_SCANCODE_PERIOD);
  // Pushed only as a repeat, so the kFrameBack expected below shows that stepping frames follows a
  // held key.
  Key(true, SDLK_COMMA, SDL_SCANCODE_COMMA, KMOD_NONE, true);
  Key(true, SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET);
  Key(true, SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET);

  WindowEvents events;
  PollWindowEvents(events);
  const std::vector<HostKey> expected = {HostKey::kPause,      HostKey::kFullscreen, HostKey::kLouder,
                                         HostKey::kLouder,     HostKey::kSofter,     HostKey::kMute,
                                         HostKey::kFullscreen, HostKey::kScreenshot, HostKey::kQuit,
                                         HostKey::kEscape,     HostKey::kBack,       HostKey::kBack,
                                         HostKey::kOnLittle,   HostKey::kRestart,    HostKey::kToCredits,
                                         HostKey::kFrameOn,    HostKey::kFrameBack,  HostKey::kSlower,
                                         HostKey::kFaster};
  // Compares order as well as content: a repeat wrongly let through, such as that of Space or
  // Home, would shift every later entry.
  EXPECT_EQ(events.hostKeys, expected);
  // a down and up, Alt down and up, Enter down.
  EXPECT_EQ(events.keyPresses, 5u);
  EXPECT_FALSE(events.closed);
}

TEST_F(WindowEventsTest, LeftClicksWithTheirCountAndTheMouseMoving) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  // x is 100 times the click count, so the left clicks land at 100 and 200. The right click shares
  // x = 100 with the first, so it is the list's size of 2 that shows it was left out.
  for (const auto& [button, clicks] : {std::pair{SDL_BUTTON_LEFT, 1}, std::pair{SDL_BUTTON_RIGHT, 1},
                                       std::pair{SDL_BUTTON_LEFT, 2}}) {
    // SDL_Event is a union, so it is cleared before it takes on another event type; otherwise
    // bytes of the previous event would remain in it.
    event = {};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = static_cast<Uint8>(button);
    event.button.clicks = static_cast<Uint8>(clicks);
    event.button.x = 100 * clicks;
    event.button.y = 7;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  WindowEvents events;
  PollWindowEvents(events);
  EXPECT_TRUE(events.mouseMoved);
  // Fatal on purpose: the lines below index both entries.
  ASSERT_EQ(events.clicks.size(), 2u);
  EXPECT_EQ(events.clicks[0].x, 100);
  EXPECT_EQ(events.clicks[0].count, 1);
  EXPECT_EQ(events.clicks[1].x, 200);
  EXPECT_EQ(events.clicks[1].y, 7);
  EXPECT_EQ(events.clicks[1].count, 2);
  EXPECT_EQ(events.keyPresses, 0u);
}

TEST_F(WindowEventsTest, ClosingAndUncoveringTheWindow) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_EXPOSED;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  event = {};
  event.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  WindowEvents events;
  PollWindowEvents(events);
  // An exposed window has to be drawn again, which stale reports; the quit event behind it in the
  // queue must be seen by the same poll.
  EXPECT_TRUE(events.stale);
  EXPECT_TRUE(events.closed);
}

}  // namespace
}  // namespace host
