/*
 * Checks that looking up a profile by name gives the shared constant itself, and null for unknown
 * names.
 */
#include "platform/machine/profiles.h"

#include <gtest/gtest.h>

namespace {

TEST(ProfilesTest, FoundByName) {
  EXPECT_EQ(machine::FindProfile("486"), &machine::kProfile486);
  EXPECT_EQ(machine::FindProfile("386"), &machine::kProfile386);
  EXPECT_EQ(machine::FindProfile("286"), nullptr);
  EXPECT_EQ(machine::FindProfile(""), nullptr);
}

}  // namespace
