/*
 * Drives a bare interrupt controller through its command and data ports and checks which request
 * it offers, in what order, and what ends it. Raise records a request in IRR, Acknowledge moves
 * the winner to ISR and returns its vector, and an end-of-interrupt write frees the level again.
 * The fixture opens all lines first, so the test of the power-on mask builds its own controller.
 */
#include "platform/machine/pic8259.h"

#include <gtest/gtest.h>

namespace {

using machine::Pic8259;

constexpr uint16_t kCommand = Pic8259::kCommandOffset;
constexpr uint16_t kData = Pic8259::kDataOffset;

class Pic8259Test : public ::testing::Test {
 protected:
  void SetUp() override { pic.WriteByte(kData, 0x00, 0); }  // all lines unmasked
  Pic8259 pic;
};

TEST_F(Pic8259Test, PowerOnUnmasksTimerAndKeyboardOnly) {
  Pic8259 fresh;
  // A set bit masks its line: 0xFC leaves only bits 0 and 1 clear.
  EXPECT_EQ(fresh.Imr(), 0xFC);
  EXPECT_EQ(fresh.Irr(), 0);
  EXPECT_EQ(fresh.Isr(), 0);
  EXPECT_EQ(fresh.VectorBase(), 0x08);
  EXPECT_EQ(fresh.PeekByte(kData), 0xFC);
}

TEST_F(Pic8259Test, FixedPriorityAndNonSpecificEoi) {
  pic.Raise(1);
  pic.Raise(0);
  ASSERT_TRUE(pic.HasDeliverableRequest());
  EXPECT_EQ(pic.Acknowledge(), 0x08);  // IRQ 0 first
  EXPECT_EQ(pic.Isr(), 0x01);
  EXPECT_FALSE(pic.HasDeliverableRequest());  // IRQ 1 is below the level in service
  pic.WriteByte(kCommand, 0x20, 0);
  EXPECT_EQ(pic.Isr(), 0);
  EXPECT_EQ(pic.Acknowledge(), 0x09);
}

TEST_F(Pic8259Test, HigherPriorityNestsOverLowerInService) {
  pic.Raise(1);
  EXPECT_EQ(pic.Acknowledge(), 0x09);
  pic.Raise(0);
  ASSERT_TRUE(pic.HasDeliverableRequest());
  EXPECT_EQ(pic.Acknowledge(), 0x08);
  EXPECT_EQ(pic.Isr(), 0x03);
  pic.WriteByte(kCommand, 0x20, 0);  // ends the highest level in service: IRQ 0
  EXPECT_EQ(pic.Isr(), 0x02);
}

TEST_F(Pic8259Test, RequestsWhilePendingMerge) {
  pic.Raise(0);
  pic.Raise(0);
  pic.Raise(0);
  EXPECT_EQ(pic.Acknowledge(), 0x08);
  EXPECT_FALSE(pic.HasDeliverableRequest());
  pic.WriteByte(kCommand, 0x20, 0);
  EXPECT_FALSE(pic.HasDeliverableRequest());  // one request, however many edges
}

TEST_F(Pic8259Test, MaskHoldsTheRequestInIrr) {
  pic.WriteByte(kData, 0x02, 0);
  pic.Raise(1);
  EXPECT_FALSE(pic.HasDeliverableRequest());
  EXPECT_EQ(pic.Irr(), 0x02);
  pic.WriteByte(kData, 0x00, 0);
  EXPECT_TRUE(pic.HasDeliverableRequest());
}

TEST_F(Pic8259Test, SpecificEoiAndRegisterReads) {
  pic.Raise(1);
  pic.Acknowledge();
  pic.Raise(0);
  pic.Acknowledge();
  // The level is in the low three bits, 0x60 + 1. A non-specific 0x20 would have ended IRQ 0 and
  // left 0x02.
  pic.WriteByte(kCommand, 0x61, 0);  // specific EOI, level 1
  EXPECT_EQ(pic.Isr(), 0x01);
  pic.Raise(3);
  EXPECT_EQ(pic.ReadByte(kCommand, 0), 0x08);  // IRR by default
  pic.WriteByte(kCommand, 0x0B, 0);            // OCW3: read ISR
  EXPECT_EQ(pic.ReadByte(kCommand, 0), 0x01);
  pic.WriteByte(kCommand, 0x0A, 0);  // OCW3: read IRR
  EXPECT_EQ(pic.PeekByte(kCommand), 0x08);
}

TEST_F(Pic8259Test, InitialisationSequenceSetsTheVectorBase) {
  pic.Raise(0);
  // With "single" set no ICW3 is expected, so the second data byte below is already ICW4.
  pic.WriteByte(kCommand, 0x13, 0);  // ICW1: edge, single, ICW4 needed
  EXPECT_EQ(pic.Imr(), 0x00);
  EXPECT_EQ(pic.Irr(), 0x00);
  pic.WriteByte(kData, 0x70, 0);  // ICW2
  pic.WriteByte(kData, 0x01, 0);  // ICW4
  // The sequence is complete, so the data port is the mask register again.
  pic.WriteByte(kData, 0xFE, 0);  // OCW1 again
  EXPECT_EQ(pic.Imr(), 0xFE);
  pic.Raise(0);
  EXPECT_EQ(pic.Acknowledge(), 0x70);
}

}  // namespace
