// The record's room for a table: what sizing a slot leaves it to read.

#include "work/AdjustWork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace vellicor {
namespace {

// The smoothing space of a large table has its pages given back once zeroed: it still reads as
// zeros everywhere, takes what is written into it, and is sized as before. A small one, held as
// it is, the same.
TEST(SizeTableSlot, SmoothingSpaceReadsAsZerosAndTakesValues) {
    for (const int32_t points : {11, 33}) {
        SCOPED_TRACE(points);
        const auto work = std::make_unique<AdjustWork>();
        ASSERT_TRUE(SizeTableSlot(work.get(), 0, points, 2));
        const size_t slice = static_cast<size_t>(points) * points * points;
        std::vector<int32_t>& scratch = work->smoothingScratch;
        ASSERT_EQ(scratch.size(), kSmoothingArrays * slice);
        EXPECT_TRUE(std::all_of(scratch.begin(), scratch.end(), [](int32_t v) { return v == 0; }));
        for (size_t i = 0; i < scratch.size(); ++i) {
            scratch[i] = static_cast<int32_t>(i % 1000) - 500;
        }
        bool kept = true;
        for (size_t i = 0; i < scratch.size(); ++i) {
            kept = kept && scratch[i] == static_cast<int32_t>(i % 1000) - 500;
        }
        EXPECT_TRUE(kept);
        EXPECT_EQ(work->deltaGrid.Points(), points);
    }
}

}  // namespace
}  // namespace vellicor
