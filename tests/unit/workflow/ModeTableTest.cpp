// The modes' rows: one per mode, found by mode and by command name, and the facts Choose
// Profile takes from them.

#include "workflow/ModeTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace vellicor {
namespace {

TEST(ModeTable, EveryModeHasOneCompleteRowFoundByModeAndByName) {
    std::set<int32_t> modes;
    std::set<std::string> commands;
    for (const ModeRow& row : ModeRows()) {
        SCOPED_TRACE(row.command);
        EXPECT_TRUE(modes.insert(row.mode).second);
        EXPECT_TRUE(commands.insert(row.command).second);
        EXPECT_EQ(ModeRowOf(row.mode), &row);
        EXPECT_EQ(ModeRowNamed(row.command), &row);
        EXPECT_STREQ(ModeName(row.mode), row.name);
        EXPECT_NE(std::string(row.name), "");
        EXPECT_NE(row.correct, nullptr);
        EXPECT_NE(row.settingsText, nullptr);
    }
    EXPECT_EQ(modes, (std::set<int32_t>{kModeQuick, kModeAccurate, kModeSpot, kModeChart}));
    EXPECT_EQ(commands, (std::set<std::string>{"quick", "accurate", "spot", "chart"}));
}

TEST(ModeTable, ValuesThatNameNoModeHaveNoRow) {
    for (const int32_t mode : {0, 3, 16, -1}) {
        EXPECT_EQ(ModeRowOf(mode), nullptr) << mode;
        EXPECT_STREQ(ModeName(mode), "") << mode;
    }
    for (const char* command : {"", "Quick", "verify", "quick "}) {
        EXPECT_EQ(ModeRowNamed(command), nullptr) << command;
    }
}

// The measuring modes smooth once their second pass has begun; the chart's fit is smoothed by
// its own stiffness, and its deltas are the fine ones.
TEST(ModeTable, DeltaRulesByModeAndAdjustedColumn) {
    const struct {
        int32_t mode;
        int32_t accurateAdjusted;
        int32_t spotAdjusted;
        SmoothingFilter filter;
        DeltaUnit unit;
    } cases[] = {
        {kModeQuick, 0, 0, SmoothingFilter::kWeighted, DeltaUnit::kNode},
        {kModeQuick, 1, 1, SmoothingFilter::kWeighted, DeltaUnit::kNode},
        {kModeAccurate, 0, 0, SmoothingFilter::kNone, DeltaUnit::kNode},
        {kModeAccurate, 1, 0, SmoothingFilter::kWeighted, DeltaUnit::kNode},
        {kModeAccurate, 0, 1, SmoothingFilter::kNone, DeltaUnit::kNode},
        {kModeSpot, 0, 0, SmoothingFilter::kNone, DeltaUnit::kNode},
        {kModeSpot, 0, 2, SmoothingFilter::kPlainMean, DeltaUnit::kNode},
        {kModeSpot, 1, 0, SmoothingFilter::kNone, DeltaUnit::kNode},
        {kModeChart, 1, 1, SmoothingFilter::kNone, DeltaUnit::kFine},
    };
    for (const auto& c : cases) {
        auto work = std::make_unique<AdjustWork>();
        work->accurateAdjustedCount = c.accurateAdjusted;
        work->spotAdjustedCount = c.spotAdjusted;
        const DeltaRules rules = ModeRowOf(c.mode)->DeltaRulesFor(*work);
        EXPECT_EQ(rules.smoothing, c.filter)
            << c.mode << " " << c.accurateAdjusted << " " << c.spotAdjusted;
        EXPECT_EQ(rules.unit, c.unit) << c.mode;
    }
}

TEST(ModeTable, SettingsTextsCountInTheRightNumber) {
    auto work = std::make_unique<AdjustWork>();
    InitAdjustWork(work.get());
    const auto text = [&](int32_t mode) { return ModeRowOf(mode)->settingsText(*work); };
    work->accuratePatchCount = 1;
    work->spotCount = 2;
    work->chartPatches.resize(1);
    EXPECT_EQ(text(kModeAccurate), "Accurate: 1 row");
    EXPECT_EQ(text(kModeSpot), "Spot: 2 colours");
    EXPECT_EQ(text(kModeChart), "Chart: 1 patch");
    work->accuratePatchCount = 3;
    work->spotCount = 1;
    work->chartPatches.resize(0);
    EXPECT_EQ(text(kModeAccurate), "Accurate: 3 rows");
    EXPECT_EQ(text(kModeSpot), "Spot: 1 colour");
    EXPECT_EQ(text(kModeChart), "Chart: 0 patches");
    EXPECT_EQ(text(kModeQuick).rfind("Quick: ", 0), 0u);
}

}  // namespace
}  // namespace vellicor
