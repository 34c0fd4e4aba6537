#include "base/Failure.h"

#include <gtest/gtest.h>

namespace vellicor {
namespace {

TEST(FailureTest, FailLeavesTheWholeCauseAndReturnsTheStatus) {
    Failure failure{kDataFileInvalid, "an earlier cause", 12};
    EXPECT_EQ(Fail(&failure, kProfileCannotRead, "A2B1 is missing"), kProfileCannotRead);
    EXPECT_EQ(failure.status, kProfileCannotRead);
    EXPECT_EQ(failure.reason, "A2B1 is missing");
    // A cause without a line replaces the earlier line too: it names the input as a whole.
    EXPECT_EQ(failure.line, 0);

    EXPECT_EQ(Fail(&failure, kDataFileInvalid, "a letter in a number", 7), kDataFileInvalid);
    EXPECT_EQ(failure.line, 7);
}

TEST(FailureTest, ACallerThatAsksForNoCauseStillGetsTheStatus) {
    EXPECT_EQ(Fail(nullptr, kChartAimMissing, "no aim"), kChartAimMissing);
}

}  // namespace
}  // namespace vellicor
