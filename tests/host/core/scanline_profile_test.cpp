#include "host/core/scanline_profile.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace host {
namespace {

// Every size from 3 screen rows per VGA row up to 8K UHD's height: each VGA
// row (the screen rows whose centre lies in it) reaches the same peak and
// the same dip, and nothing is brighter or darker than those.
TEST(ScanlineProfileTest, EveryVgaRowHasThePeakAndTheDipAtAnySize) {
  for (int rows = kScanlineMinRows; rows <= 4320; ++rows) {
    const std::vector<uint16_t> levels = ScanlineLevels(rows);
    ASSERT_EQ(levels.size(), static_cast<size_t>(rows));
    std::vector<uint16_t> peak(kScanlineSourceRows, 0), dip(kScanlineSourceRows, kScanlineFull);
    for (int k = 0; k < rows; ++k) {
      const int vgaRow = (2 * k + 1) * kScanlineSourceRows / (2 * rows);
      const uint16_t level = levels[static_cast<size_t>(k)];
      ASSERT_GE(level, kScanlineDip) << rows;
      ASSERT_LE(level, kScanlineFull) << rows;
      peak[static_cast<size_t>(vgaRow)] = std::max(peak[static_cast<size_t>(vgaRow)], level);
      dip[static_cast<size_t>(vgaRow)] = std::min(dip[static_cast<size_t>(vgaRow)], level);
    }
    ASSERT_EQ(*std::min_element(peak.begin(), peak.end()), kScanlineFull) << rows << " rows";
    ASSERT_EQ(*std::max_element(dip.begin(), dip.end()), kScanlineDip) << rows << " rows";
  }
}

// Whole multiples repeat one pattern, symmetric about the row's centre; a
// row's step comes between its peak and its dip.
TEST(ScanlineProfileTest, WholeMultiplesGiveOnePatternPerRow) {
  const std::vector<uint16_t> six = ScanlineLevels(1200);
  // Centres at 1/12, 3/12, ... 11/12 of the row: 3/12 from its centre is in the dip.
  const std::vector<uint16_t> expected = {kScanlineDip,  kScanlineDip, kScanlineFull,
                                          kScanlineFull, kScanlineDip, kScanlineDip};
  for (size_t row = 0; row < 200; ++row) {
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), six.begin() + static_cast<ptrdiff_t>(6 * row))) << row;
  }
  // At 20 screen rows a VGA row, centres 0.025, 0.075, ... of the row: those
  // 0.225 and 0.175 from its centre on the step, brighter towards it.
  const std::vector<uint16_t> twenty = ScanlineLevels(4000);
  EXPECT_EQ(twenty[4], kScanlineDip);
  EXPECT_GT(twenty[5], kScanlineDip);
  EXPECT_GT(twenty[6], twenty[5]);
  EXPECT_LT(twenty[6], kScanlineFull);
  EXPECT_EQ(twenty[7], kScanlineFull);
  EXPECT_EQ(twenty[5], twenty[14]);
  EXPECT_EQ(twenty[6], twenty[13]);
}

TEST(ScanlineProfileTest, TooFewRowsForTheProfileGetNone) {
  for (const int rows : {0, 200, 400, 480, 540, kScanlineMinRows - 1}) {
    EXPECT_FALSE(ScanlinesFit(rows)) << rows;
    EXPECT_TRUE(ScanlineLevels(rows).empty()) << rows;
  }
}

}  // namespace
}  // namespace host
