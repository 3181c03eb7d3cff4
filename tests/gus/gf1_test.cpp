/*
 * Runs the GF1 detection, memory and initialisation routines against simulated cards and compares
 * the recorded port traffic with lists built by hand. A test builds a machine with cards at chosen
 * bases, calls the routine, and turns the machine's trace into Access records to match against an
 * Expected list. Reads are matched by port and width alone, so the values that come back are
 * checked separately through the driver's results or the card's own state. The driver keeps its
 * base and derived ports in globals, so these are reset before a detection that is meant to probe.
 */
#include "gus/gf1.h"

#include <gtest/gtest.h>

#include <vector>

#include "gus/gus_trace.h"
#include "platform/machine/gf1_card.h"
#include "platform/ports.h"
#include "support/test_machine.h"

namespace {

using gustest::Expected;
using gustest::FromTrace;

// An empty list gives a machine without a GF1. Port tracing is switched on here because the
// comparisons work on the recorded accesses.
machine::MachineConfig CardsAt(std::vector<uint16_t> bases) {
  machine::MachineConfig config = test::DefaultTestConfig();
  config.gusBasePorts = std::move(bases);
  config.tracePorts = true;
  return config;
}

// One probe is 33 accesses: 2 to pull the reset register to 0, 14 delay reads, 2 to raise it to 1,
// 10 for the two pokes and 5 for the peek. Address 0x100 is written but not read back.
void ExpectProbe(Expected& e, uint16_t base) {
  e.Reg8(base, 0x4C, 0);
  e.Delay(base);
  e.Delay(base);
  e.Reg8(base, 0x4C, 1);
  e.Poke(base, 0, 0xAA);
  e.Poke(base, 0x100, 0x55);
  e.Peek(base, 0);
}

void ExpectPortVariables(uint16_t base) {
  EXPECT_EQ(gusVoiceSelectPort, base + 0x102);
  EXPECT_EQ(gusRegisterSelectPort, base + 0x103);
  EXPECT_EQ(gusDataLowPort, base + 0x104);
  EXPECT_EQ(gusDataHighPort, base + 0x105);
  EXPECT_EQ(gusDramPort, base + 0x107);
}

class Gf1DriverTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGf1Data(); }
};

TEST_F(Gf1DriverTest, DetectionProbesTheBasesInRisingOrderUpToTheFirstCard) {
  struct Case {
    std::vector<uint16_t> cards;
    uint16_t found;  // 0x200: none
  };
  const Case cases[] = {
      {{0x210}, 0x210},
      {{0x220}, 0x220},
      {{0x270}, 0x270},
      {{0x240, 0x230}, 0x230},  // two cards: the lower base wins
      {{}, 0x200},
  };
  for (const Case& c : cases) {
    // SetUp runs once per test, not once per case. A base left over from the previous case would
    // make GusDetect skip its probe.
    ResetGf1Data();
    test::TestMachine t(CardsAt(c.cards));
    GusDetect();
    EXPECT_EQ(gusBasePort, c.found);

    // Every base below the card's, and the card's own, was reset, written and
    // read, in rising order; nothing else was touched.
    Expected e;
    // With no card the break is never taken, because 0x200 is below the first base, and seven
    // probes are expected, 231 accesses in all.
    for (uint16_t base = 0x210; base <= 0x270; base = static_cast<uint16_t>(base + 0x10)) {
      ExpectProbe(e, base);
      if (base == c.found) break;
    }
    EXPECT_EQ(FromTrace(t.host.Trace()), e.accesses) << "found 0x" << std::hex << c.found;

    // Without a card the port variables hold the bare offsets, 0x102 rather than 0x302, although
    // gusBasePort reads 0x200.
    if (c.found == kGusNoCard) {
      EXPECT_EQ(gusVoiceSelectPort, 0x102);
      EXPECT_EQ(gusRegisterSelectPort, 0x103);
      EXPECT_EQ(gusDataLowPort, 0x104);
      EXPECT_EQ(gusDataHighPort, 0x105);
      EXPECT_EQ(gusDramPort, 0x107);
    } else {
      ExpectPortVariables(c.found);
      // The probe's patterns stay in the card's memory.
      machine::Gf1Card* card = c.cards.size() == 2 ? t.pc.Gf1(1) : t.pc.Gf1(0);
      // Cards are numbered in the order of the configured list, so for {0x240, 0x230} index 1 is
      // the card at 0x230.
      ASSERT_NE(card, nullptr);
      EXPECT_EQ(card->PeekMemory(0), 0xAA);
      EXPECT_EQ(card->PeekMemory(0x100), 0x55);
    }
  }
}

TEST_F(Gf1DriverTest, DetectionWithTheBaseAlreadySetProbesNothing) {
  test::TestMachine t(CardsAt({0x220}));
  gusBasePort = 0x250;  // no card there: it is not checked
  GusDetect();
  EXPECT_TRUE(t.host.Trace().empty());
  EXPECT_EQ(gusBasePort, 0x250);
  ExpectPortVariables(0x250);

  // A second detection after a card was found is the same: no probe.
  ResetGf1Data();
  GusDetect();
  // Drops the first detection's probes, so an empty trace below speaks for the second call alone.
  t.host.ClearTrace();
  GusDetect();
  EXPECT_TRUE(t.host.Trace().empty());
  EXPECT_EQ(gusBasePort, 0x220);
  ExpectPortVariables(0x220);
}

// GusProbe reports through its return value. Even after a hit the base is back at kGusNoCard, and
// storing the found base is left to GusDetect.
TEST_F(Gf1DriverTest, ProbeAnswersOnlyWhereTheCardSitsAndRestoresTheBase) {
  test::TestMachine t(CardsAt({0x260}));
  EXPECT_FALSE(GusProbe(0x250));
  EXPECT_TRUE(GusProbe(0x260));
  EXPECT_EQ(gusBasePort, kGusNoCard);
}

TEST_F(Gf1DriverTest, PeekAndPokeSendTheLowTwentyFourBitsOfTheAddress) {
  test::TestMachine t(CardsAt({0x220}));
  GusDetect();
  t.host.ClearTrace();
  // The top byte 0x7F is dropped: register 0x43 gets 0x2345 and register 0x44 gets 0x01.
  GusPoke(0x7F012345, 0x5A);
  Expected e;
  e.Poke(0x220, 0x012345, 0x5A);
  EXPECT_EQ(FromTrace(t.host.Trace()), e.accesses);
  // The card decodes bits 16..19 of them.
  EXPECT_EQ(t.pc.Gf1()->PeekMemory(0x12345), 0x5A);
  EXPECT_EQ(GusPeek(0x12345), 0x5A);
  // Bits 20 to 23 are sent but not decoded, so 0xF12345 reaches the same cell as 0x12345.
  EXPECT_EQ(GusPeek(0x00F12345), 0x5A);
  GusPoke(0xFFFFF, 0x11);
  EXPECT_EQ(GusPeek(0xFFFFF), 0x11);
}

TEST_F(Gf1DriverTest, InitResetsTheChipAndSilencesVoicesOneToFourteen) {
  test::TestMachine t(CardsAt({0x240}));
  GusDetect();
  t.host.ClearTrace();
  GusInit();

  const uint16_t b = 0x240;
  Expected e;
  e.Out8(b, 3);
  e.Reg8(b, 0x4C, 1);
  e.Delay(b);
  e.Reg8(b, 0x4C, 0);
  e.Delay(b);
  e.Reg8(b, 0x4C, 1);
  e.Delay(b);
  e.Reg8(b, 0x4C, 7);
  // 0xCD is 0xC0 plus 13, one less than the 14 active voices the card reports below.
  e.Reg8(b, 0x0E, 0xCD);
  e.Delay(b);
  e.Out8(b, 1);
  e.Reg8(b, 0x4C, 7);
  for (uint8_t voice = 1; voice <= 14; ++voice) {
    e.Out8(b + 0x102, voice);
    e.Reg8(b, 0x00, 2);
    e.Reg8(b, 0x0D, 2);
    e.Reg16(b, 0x0A, 0);
    e.Reg16(b, 0x0B, 0);
    e.Reg16(b, 0x09, 0);
  }
  EXPECT_EQ(FromTrace(t.host.Trace()), e.accesses);

  const machine::Gf1Card& card = *t.pc.Gf1();
  EXPECT_EQ(card.PeekReset(), 7);
  EXPECT_EQ(card.PeekMixControl(), 1);
  EXPECT_EQ(card.ActiveVoices(), 14u);
  EXPECT_EQ(card.OutputRateHz(), 44100u);
  EXPECT_TRUE(card.Sounding());
  for (uint8_t voice = 1; voice <= 14; ++voice) {
    EXPECT_EQ(card.PeekVoice(voice).control & 0x03, 0x02) << int{voice};
    EXPECT_EQ(card.PeekVoice(voice).rampControl, 2);
    EXPECT_EQ(card.PeekVoice(voice).volume, 0);
    EXPECT_EQ(card.PeekVoice(voice).position, 0u);
  }
}

TEST_F(Gf1DriverTest, WithoutACardTheRoutinesTouchOnlyPortsWhereNothingAnswers) {
  test::TestMachine t(CardsAt({}));
  GusDetect();
  GusInit();
  EXPECT_EQ(GusPeek(0), 0xFF);  // the empty bus
  EXPECT_EQ(t.pc.Gf1(), nullptr);
}

}  // namespace
