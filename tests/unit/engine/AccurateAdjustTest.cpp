#include "engine/AccurateAdjust.h"

#include <gtest/gtest.h>

#include <limits>

#include "EngineTestSupport.h"
#include "engine/LutGrid.h"

namespace vellicor {
namespace {

using test::FillTable;
using test::NewWork;

struct Patch {
    std::array<float, 3> target;
    std::array<float, 3> printer;
    std::array<float, 3> adjusted;
};

// A table whose nodes along K have the L bytes 0, 64, 128, 192, 255.
constexpr int32_t kProbeL[] = {0, 64, 128, 192, 255};

class AccurateAdjustTest : public testing::Test {
  protected:
    void SetUp() override {
        work_ = NewWork();
        work_->adjustMode = kModeAccurate;
        FillTable(work_.get(), 0, 5, [](int32_t, int32_t, int32_t, int32_t k) {
            return NodeLab{kProbeL[k], 128, 128};
        });
        work_->currentTable = 0;
    }

    void SetPatch(size_t row, const Patch& p, bool withAdjusted) {
        work_->accurateTargetLab[row] = p.target;
        work_->accuratePrinterLab[row] = p.printer;
        work_->accurateAdjustedLab[row] = p.adjusted;
        sheet_.accurateTargetMeasured[row] = 1;
        sheet_.accuratePrinterMeasured[row] = 1;
        sheet_.accurateAdjustedMeasured[row] = withAdjusted ? 1 : 0;
    }

    // One patch, first pass or second pass.
    int32_t RunOne(const Patch& p, bool secondPass) {
        SetPatch(0, p, secondPass);
        sheet_.accurateUseAdjusted = secondPass ? 1 : 0;
        work_->accuratePatchCount = 1;
        return AccurateAdjust(work_.get(), sheet_);
    }

    const NodeDelta& Probe(int32_t k) const { return work_->deltaGrid.At(1, 2, 3, k); }

    void FillDeltasWithNoise() {
        ForEachNode(5, [&](const GridNode& node) { DeltaAt(work_.get(), node) = {7, 7, 7}; });
    }

    void ExpectClearedGrid() const {
        ForEachNode(5, [&](const GridNode& node) {
            const NodeDelta& d = DeltaAt(work_.get(), node);
            ASSERT_EQ(d.dL | d.da | d.db, 0);
        });
    }

    std::unique_ptr<AdjustWork> work_;
    AccurateSheetState sheet_;
};

TEST_F(AccurateAdjustTest, FirstPassWorkedExample) {
    ASSERT_EQ(RunOne({{52, 5, -5}, {50, 5, -5}, {}}, false), 0);
    EXPECT_FLOAT_EQ(work_->accurateLightnessGamma, 0.93f);
    const int32_t expected[] = {0, 6, 6, 3, 0};
    for (int32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(Probe(k).dL, expected[k]) << kProbeL[k];
        EXPECT_EQ(Probe(k).da, 0);
        EXPECT_EQ(Probe(k).db, 0);
    }
    EXPECT_EQ(work_->accurateLightBandHighByte, 255);
    EXPECT_EQ(work_->accurateLightBandLowByte, 0);
    EXPECT_EQ(work_->accurateChromaBandHighByte, 255);
    EXPECT_EQ(work_->accurateChromaBandLowByte, 0);
}

TEST_F(AccurateAdjustTest, SecondPassWorkedExample) {
    ASSERT_EQ(RunOne({{50, 10, 0}, {48, 6, 0}, {49, 8, 0}}, true), 0);
    // gain_L 2.001 capped at 2, gain_a 1.067, gain_b 1.
    EXPECT_FLOAT_EQ(work_->accurateLightnessGamma, 0.86f);
    EXPECT_NEAR(work_->accurateDeltaA, 2.2763f, 1e-4f);
    EXPECT_EQ(work_->accurateDeltaB, 0.0f);
    const int32_t expected[] = {0, 13, 12, 7, 0};
    for (int32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(Probe(k).dL, expected[k]) << kProbeL[k];
        EXPECT_EQ(Probe(k).da, 2);
        EXPECT_EQ(Probe(k).db, 0);
    }
}

TEST_F(AccurateAdjustTest, SecondPassGains) {
    // Each case: one patch; the expected exponent or shift shows which gain was used.
    struct Case {
        const char* what;
        Patch patch;
        float gamma;
        float deltaA;
        float deltaB;
    };
    const Case cases[] = {
        // L: wanted 2; remaining error 0.19 counts as reached: gain 1.
        {"settled 0.19", {{50, 0, 0}, {48, 0, 0}, {50.19f, 0, 0}}, 0.93f, 0, 0},
        // 0.2 and -0.2 are not: gain = |2 / 2.2| -> 0.910, |2 / 1.8| -> 1.112.
        {"error 0.2", {{50, 0, 0}, {48, 0, 0}, {50.2f, 0, 0}}, 1 - 0.07f * 0.910f, 0, 0},
        {"error -0.2", {{50, 0, 0}, {48, 0, 0}, {49.8f, 0, 0}}, 1 - 0.07f * 1.112f, 0, 0},
        // b* did not move in the first adjustment: gain 1 (Printer L* 95 weighs fully).
        {"b unmoved", {{95, 0, 5}, {95, 0, 0}, {95, 0, 0}}, 1, 0, 5},
        // Wanted a* 4 x 45 / 90 = 2 against achieved 2: ratio 1 gives 1.001.
        {"ratio 1", {{45, 4, 0}, {45, 0, 0}, {45, 2, 0}}, 1, 2.002f, 0},
        // 4 / 2.001 = 1.9990...: 2.000.
        {"ratio 1.999", {{52, 0, 0}, {48, 0, 0}, {50.001f, 0, 0}}, 1 - 0.14f * 2, 0, 0},
        // Achieved against the wanted direction: ratio -2 gives 2.001, capped.
        {"ratio -2", {{50, 0, 0}, {48, 0, 0}, {47, 0, 0}}, 1 - 0.07f * 2, 0, 0},
        // A tiny achieved change: 20 / 3.8e-6 = 5.2e6, whose thousandths are far beyond
        // int32; still capped at 2.
        {"ratio 5e6", {{95, 70, 0}, {95, 50, 0}, {95, 50.000004f, 0}}, 1, 40, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(RunOne(c.patch, true), 0);
        EXPECT_NEAR(work_->accurateLightnessGamma, c.gamma, 2e-6f);
        EXPECT_NEAR(work_->accurateDeltaA, c.deltaA, 2e-6f);
        EXPECT_NEAR(work_->accurateDeltaB, c.deltaB, 2e-6f);
    }
}

TEST_F(AccurateAdjustTest, ChromaWeightFollowsPrinterLightnessUpTo90) {
    const struct {
        float printerL;
        float deltaA;
    } cases[] = {{95, 4}, {90, 4}, {45, 2}, {22.5f, 1}, {0, 0}};
    for (const auto& c : cases) {
        ASSERT_EQ(RunOne({{c.printerL, 4, -8}, {c.printerL, 0, 0}, {}}, false), 0);
        EXPECT_FLOAT_EQ(work_->accurateDeltaA, c.deltaA) << c.printerL;
        EXPECT_FLOAT_EQ(work_->accurateDeltaB, -2 * c.deltaA) << c.printerL;
    }
}

TEST_F(AccurateAdjustTest, MeansDivideByThePatchCount) {
    // Three patches in rows 0, 1, 2; L differences 1, 2, 6 -> mean 3, gamma 0.895.
    SetPatch(0, {{51, 0, 0}, {50, 0, 0}, {}}, false);
    SetPatch(1, {{52, 0, 0}, {50, 0, 0}, {}}, false);
    SetPatch(2, {{56, 0, 0}, {50, 0, 0}, {}}, false);
    work_->accuratePatchCount = 3;
    ASSERT_EQ(AccurateAdjust(work_.get(), sheet_), 0);
    EXPECT_FLOAT_EQ(work_->accurateLightnessGamma, 0.895f);
    // The divisor stays the record's count even when the flags name fewer patches.
    sheet_.accuratePrinterMeasured[2] = 0;
    ASSERT_EQ(AccurateAdjust(work_.get(), sheet_), 0);
    EXPECT_FLOAT_EQ(work_->accurateLightnessGamma, 0.965f);  // 3 / 3 = 1
}

TEST_F(AccurateAdjustTest, SecondPassNeedsTheAdjustedCell) {
    SetPatch(0, {{52, 0, 0}, {50, 0, 0}, {51, 0, 0}}, true);
    SetPatch(1, {{60, 0, 0}, {50, 0, 0}, {}}, false);  // no adjusted reading: left out
    sheet_.accurateUseAdjusted = 1;
    work_->accuratePatchCount = 1;
    ASSERT_EQ(AccurateAdjust(work_.get(), sheet_), 0);
    EXPECT_FLOAT_EQ(work_->accurateLightnessGamma, 1 - 0.07f * 2);
}

TEST_F(AccurateAdjustTest, RowsBeyondTheDialogsThreeTakePart) {
    SetPatch(7, {{54, 0, 0}, {50, 0, 0}, {}}, false);
    work_->accuratePatchCount = 1;
    ASSERT_EQ(AccurateAdjust(work_.get(), sheet_), 0);
    EXPECT_FLOAT_EQ(work_->accurateLightnessGamma, 0.86f);
}

TEST_F(AccurateAdjustTest, ThroughApplyDeltasKeepLightnessKeepsTheShift) {
    work_->keepLightness = 1;
    work_->keepPaperWhite = 0;
    ASSERT_EQ(RunOne({{60, 3, -3}, {50, 0, 0}, {}}, false), 0);
    ApplyDeltas(work_.get(), {});
    ForEachNode(5, [&](const GridNode& node) {
        const NodeDelta& d = DeltaAt(work_.get(), node);
        EXPECT_EQ(d.dL, 0);
        EXPECT_EQ(d.da, 2);  // 3 x 50 / 90 = 1.67
        EXPECT_EQ(d.db, -2);
        const NodeLab lab = test::NodeOf(work_.get(), 0, node.c, node.m, node.y, node.k);
        EXPECT_EQ(lab.l, kProbeL[node.k]);
        EXPECT_EQ(lab.a, 130);
        EXPECT_EQ(lab.b, 126);
    });
}

TEST_F(AccurateAdjustTest, NoPatchIsRefusedWithAClearedGrid) {
    FillDeltasWithNoise();
    work_->accuratePatchCount = 0;
    EXPECT_EQ(AccurateAdjust(work_.get(), sheet_), 10);
    ExpectClearedGrid();
    // A count without any patch the sheet marks as measured is no measurement either.
    FillDeltasWithNoise();
    work_->accuratePatchCount = 1;
    EXPECT_EQ(AccurateAdjust(work_.get(), sheet_), 10);
    ExpectClearedGrid();
}

TEST_F(AccurateAdjustTest, ExponentAtOrBelowZeroIsRefused) {
    work_->keepPaperWhite = 0;
    // A mean lightness difference of 30: 1 - 0.035 x 30 = -0.05.
    FillDeltasWithNoise();
    EXPECT_EQ(RunOne({{80, 0, 0}, {50, 0, 0}, {}}, false), 10);
    ExpectClearedGrid();
    EXPECT_LE(work_->accurateLightnessGamma, 0.0f);
    // 15 with a gain of 2 gets there too.
    FillDeltasWithNoise();
    EXPECT_EQ(RunOne({{65, 0, 0}, {50, 0, 0}, {55, 0, 0}}, true), 10);
    ExpectClearedGrid();
    // The table is then written as it was.
    ApplyDeltas(work_.get(), {.smoothing = SmoothingFilter::kWeighted});
    for (int32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(test::NodeOf(work_.get(), 0, 1, 2, 3, k).l, kProbeL[k]);
    }
}

TEST_F(AccurateAdjustTest, UnusableMeasurementsAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        Patch patch;
        bool secondPass;
    } cases[] = {
        {"a* shift beyond 100", {{95, 150, 0}, {95, 0, 0}, {}}, false},
        {"b* shift beyond -100", {{95, 0, -101}, {95, 0, 0}, {}}, false},
        {"NaN target", {{nan, 0, 0}, {50, 0, 0}, {}}, false},
        {"NaN printer a*", {{50, 0, 0}, {50, nan, 0}, {}}, false},
        {"infinite target", {{inf, 0, 0}, {50, 0, 0}, {}}, false},
        {"NaN adjusted", {{52, 2, 0}, {50, 0, 0}, {nan, nan, 0}}, true},
        // The gain of 2 carries 60 x 2 = 120 beyond the range.
        {"gained shift beyond 100", {{95, 60, 0}, {95, 0, 0}, {95, 1, 0}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FillDeltasWithNoise();
        EXPECT_EQ(RunOne(c.patch, c.secondPass), 10);
        ExpectClearedGrid();
    }
}

TEST_F(AccurateAdjustTest, ParameterBlockRoundsTheShiftOnEveryNode) {
    const struct {
        float deltaA;
        int32_t da;
    } cases[] = {{1.5f, 2}, {-1.5f, -2}, {1.45f, 1}, {0.0f, 0}, {100.0f, 100}};
    for (const auto& c : cases) {
        work_->accurateLightnessGamma = 1.0f;
        work_->accurateDeltaA = c.deltaA;
        work_->accurateDeltaB = -c.deltaA;
        work_->accurateLightBandHigh = 100;
        work_->accurateLightBandLow = 0;
        work_->accurateChromaBandHigh = 100;
        work_->accurateChromaBandLow = 0;
        ASSERT_EQ(ApplyAccurateParameters(work_.get()), 0);
        ForEachNode(5, [&](const GridNode& node) {
            ASSERT_EQ(DeltaAt(work_.get(), node).da, c.da) << c.deltaA;
            ASSERT_EQ(DeltaAt(work_.get(), node).db, -c.da) << c.deltaA;
        });
    }
}

TEST_F(AccurateAdjustTest, ParameterBlockChecks) {
    struct Case {
        const char* what;
        void (*set)(AdjustWork*);
    };
    const Case cases[] = {
        {"gamma 0", [](AdjustWork* w) { w->accurateLightnessGamma = 0.0f; }},
        {"gamma NaN",
         [](AdjustWork* w) {
             w->accurateLightnessGamma = std::numeric_limits<float>::quiet_NaN();
         }},
        {"delta a 100.5", [](AdjustWork* w) { w->accurateDeltaA = 100.5f; }},
        {"chroma band -101", [](AdjustWork* w) { w->accurateChromaBandLow = -101.0f; }},
        {"light band 101", [](AdjustWork* w) { w->accurateLightBandHigh = 101.0f; }},
        {"light band -1", [](AdjustWork* w) { w->accurateLightBandLow = -1.0f; }},
    };
    for (const auto& c : cases) {
        work_->accurateLightnessGamma = 0.9f;
        work_->accurateDeltaA = 1;
        work_->accurateDeltaB = 1;
        work_->accurateLightBandHigh = 100;
        work_->accurateLightBandLow = 0;
        work_->accurateChromaBandHigh = 100;
        work_->accurateChromaBandLow = 0;
        ASSERT_EQ(ApplyAccurateParameters(work_.get()), 0) << c.what;
        c.set(work_.get());
        EXPECT_EQ(ApplyAccurateParameters(work_.get()), 10) << c.what;
        ExpectClearedGrid();
    }
}

TEST(AccurateAdjust, SameShiftForEveryTable) {
    auto work = NewWork();
    AccurateSheetState sheet;
    sheet.accurateTargetMeasured[0] = 1;
    sheet.accuratePrinterMeasured[0] = 1;
    work->accurateTargetLab[0] = {60, 4, -3};
    work->accuratePrinterLab[0] = {57, 0, 0};
    work->accuratePatchCount = 1;
    for (int32_t table = 0; table < 3; ++table) {
        const int32_t n = 11 - 2 * table;
        FillTable(work.get(), table, n, [n](int32_t c, int32_t m, int32_t y, int32_t k) {
            return test::PrinterLikeColour(n, c, m, y, k);
        });
        work->currentTable = table;
        ASSERT_EQ(AccurateAdjust(work.get(), sheet), 0);
        EXPECT_EQ(work->deltaGrid.At(0, 1, 0, 1).da, 3) << table;  // 4 x 57 / 90 = 2.53
        EXPECT_EQ(work->deltaGrid.At(n - 1, 0, 1, 0).db, -2) << table;
    }
}

}  // namespace
}  // namespace vellicor
