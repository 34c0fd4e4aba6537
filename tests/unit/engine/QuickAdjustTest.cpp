#include "engine/QuickAdjust.h"

#include <gtest/gtest.h>

#include <limits>

#include "EngineTestSupport.h"
#include "engine/LutGrid.h"

namespace vellicor {
namespace {

using test::FillTable;
using test::FillUniformTable;
using test::NewWork;

// A band in percent with the byte limits expected from it. Percent x 2.55 is cut down, not
// rounded: 33.3 gives 84.9 and so 84, 66.6 gives 169.8 and so 169. Neighbouring areas therefore
// share bytes 84 and 169.
struct Area {
    const char* name;
    float low, high;  // percent, as the settings write them
    int32_t lowByte, highByte;
};
constexpr Area kAll{"All", 0.0f, 100.0f, 0, 255};
constexpr Area kBright{"Bright", 66.6f, 100.0f, 169, 255};
constexpr Area kMedium{"Medium", 33.3f, 66.6f, 84, 169};
constexpr Area kDark{"Dark", 0.0f, 33.3f, 0, 84};

// Gives the chroma and the lightness band the same limits. It leaves keepLightness and the other
// settings as the test made them.
void SetQuick(AdjustWork* work, const Area& area, float hue, float level, float gamma) {
    work->quickHueAngle = hue;
    work->quickLevel = level;
    work->quickLightnessGamma = gamma;
    work->quickChromaBandLow = area.low;
    work->quickChromaBandHigh = area.high;
    work->quickLightBandLow = area.low;
    work->quickLightBandHigh = area.high;
}

// A table whose L bytes along K run through `ls` (other inks change nothing).
std::unique_ptr<AdjustWork> WorkWithLightness(std::initializer_list<int32_t> ls) {
    auto work = NewWork();
    const std::vector<int32_t> values(ls);
    // The number of values becomes the number of grid points, so the table has size^4 nodes and
    // each value is the L of one K position. The a and b bytes are the neutral 128.
    FillTable(work.get(), 0, static_cast<int32_t>(values.size()),
              [&](int32_t, int32_t, int32_t, int32_t k) {
                  return NodeLab{values[static_cast<size_t>(k)], 128, 128};
              });
    work->currentTable = 0;
    return work;
}

TEST(QuickAdjust, HueAndLevelSteps) {
    struct Case {
        const char* hue;
        float angle;
        int32_t steps[3][2];  // levels +1, +2, +3
    };
    // The steps match level x 2.55 along the hue angle, rounded to whole bytes. Cyan at 2.0: 5.1 x
    // cos 220 = -3.9 gives -4 and 5.1 x sin 220 = -3.3 gives -3.
    const Case cases[] = {
        {"Cyan", 220, {{-1, -1}, {-2, -2}, {-4, -3}}}, {"Magenta", 340, {{1, 0}, {3, -1}, {5, -2}}},
        {"Yellow", 100, {{0, 1}, {-1, 3}, {-1, 5}}},   {"Red", 40, {{1, 1}, {2, 2}, {4, 3}}},
        {"Green", 160, {{-1, 0}, {-3, 1}, {-5, 2}}},   {"Blue", 280, {{0, -1}, {1, -3}, {1, -5}}},
    };
    const float levels[] = {0.4f, 1.2f, 2.0f};
    auto work = NewWork();
    FillTable(work.get(), 0, 3, [](int32_t c, int32_t m, int32_t y, int32_t k) {
        // Reads the four coordinates as a base-3 number from 0 to 80 and stretches it to 0 to 255,
        // so all 81 nodes differ in L. With the full band each of them must still get the same
        // step.
        return NodeLab{(c * 27 + m * 9 + y * 3 + k) * 255 / 80, 128, 128};
    });
    work->currentTable = 0;
    for (const auto& c : cases) {
        for (int level = 0; level < 3; ++level) {
            // A negative level must mirror the positive one exactly, so rounding has to be
            // symmetric around zero.
            for (const int sign : {1, -1}) {
                SCOPED_TRACE(testing::Message() << c.hue << " " << sign * (level + 1));
                SetQuick(work.get(), kAll, c.angle, sign * levels[level], 1.0f);
                // The record is reused for all the cases without clearing, so each run must
                // overwrite the deltas of the one before.
                ASSERT_EQ(QuickAdjust(work.get()), 0);
                ForEachNode(3, [&](const GridNode& node) {
                    const NodeDelta& d = DeltaAt(work.get(), node);
                    ASSERT_EQ(d.da, sign * c.steps[level][0]);
                    ASSERT_EQ(d.db, sign * c.steps[level][1]);
                    ASSERT_EQ(d.dL, 0);
                });
            }
        }
    }
}

TEST(QuickAdjust, LevelZeroAndGammaOneChangeNothing) {
    for (const float hue : {220.0f, 340.0f, 100.0f, 40.0f, 160.0f, 280.0f}) {
        // Includes both ends, 0 and 255, where a gamma formula or a band test is most likely to be
        // off by one.
        auto work = WorkWithLightness({0, 60, 127, 200, 255});
        SetQuick(work.get(), kAll, hue, 0.0f, 1.0f);
        ASSERT_EQ(QuickAdjust(work.get()), 0);
        ForEachNode(5, [&](const GridNode& node) {
            const NodeDelta& d = DeltaAt(work.get(), node);
            EXPECT_EQ(d.dL, 0);
            EXPECT_EQ(d.da, 0);
            EXPECT_EQ(d.db, 0);
        });
    }
}

TEST(QuickAdjust, AreasBecomeBytesSharingTheirBoundaries) {
    for (const Area& area : {kAll, kBright, kMedium, kDark}) {
        auto work = WorkWithLightness({0, 255});
        SetQuick(work.get(), area, 40, 2.0f, 1.0f);
        ASSERT_EQ(QuickAdjust(work.get()), 0);
        EXPECT_EQ(work->quickChromaBandLowByte, area.lowByte) << area.name;
        EXPECT_EQ(work->quickChromaBandHighByte, area.highByte) << area.name;
        EXPECT_EQ(work->quickLightBandLowByte, area.lowByte) << area.name;
        EXPECT_EQ(work->quickLightBandHighByte, area.highByte) << area.name;
    }
}

TEST(QuickAdjust, DarkAreaIncludesItsTopByte) {
    auto work = WorkWithLightness({0, 42, 84, 85, 200});
    SetQuick(work.get(), kDark, 220, 2.0f, 0.7f);
    ASSERT_EQ(QuickAdjust(work.get()), 0);
    // Stepping this pointer walks along K, which relies on K being the fastest-running index of
    // the delta grid.
    const NodeDelta* along = &work->deltaGrid.At(0, 0, 0, 0);
    EXPECT_EQ(along[0].da, -4);  // L byte 0: bottom end, in the band
    EXPECT_EQ(along[0].dL, 0);
    // Agrees with (0.5^0.7 - 0.5) x 255 = 29.47, cut to 29. The lift is scaled to the full 255 and
    // not to the width of the band.
    EXPECT_EQ(along[1].dL, 29);  // the middle of the band, t = 0.5
    EXPECT_EQ(along[2].da, -4);  // 84: top end, in the band, no lightness change
    EXPECT_EQ(along[2].db, -3);
    EXPECT_EQ(along[2].dL, 0);
    EXPECT_EQ(along[3].da, 0);  // 85: outside
    EXPECT_EQ(along[3].db, 0);
    EXPECT_EQ(along[3].dL, 0);
}

TEST(QuickAdjust, LightnessMinusThreeOverAll) {
    auto work = WorkWithLightness({0, 127, 255});
    SetQuick(work.get(), kAll, 220, 0.0f, 1.3f);
    ASSERT_EQ(QuickAdjust(work.get()), 0);
    EXPECT_EQ(work->deltaGrid.At(0, 0, 0, 0).dL, 0);
    // t = 127 / 255 = 0.498 and (t^1.3 - t) x 255 = -23.96, which is cut towards zero to -23 and
    // not rounded to -24. At both ends t^gamma equals t, so nothing moves there.
    EXPECT_EQ(work->deltaGrid.At(0, 0, 0, 1).dL, -23);
    EXPECT_EQ(work->deltaGrid.At(0, 0, 0, 2).dL, 0);
}

TEST(RunQuickAdjustment, ThroughApplyDeltasKeepLightnessKeepsOnlyTheChromaSteps) {
    auto work = WorkWithLightness({60, 127, 200});
    work->keepLightness = 1;
    work->keepPaperWhite = 0;
    SetQuick(work.get(), kAll, 40, 2.0f, 0.7f);
    ASSERT_EQ(RunQuickAdjustment(work.get()), 0);
    EXPECT_EQ(work->deltaGrid.At(0, 0, 0, 1).dL, 29);
    ApplyDeltas(work.get(), {.smoothing = SmoothingFilter::kWeighted});
    const int32_t lightness[] = {60, 127, 200};
    ForEachNode(3, [&](const GridNode& node) {
        const NodeDelta& d = DeltaAt(work.get(), node);
        EXPECT_EQ(d.dL, 0);
        EXPECT_EQ(d.da, 4);
        EXPECT_EQ(d.db, 3);
        const NodeLab lab = test::NodeOf(work.get(), 0, node.c, node.m, node.y, node.k);
        EXPECT_EQ(lab.l, lightness[node.k]);
        EXPECT_EQ(lab.a, 132);
        EXPECT_EQ(lab.b, 131);
    });
}

TEST(QuickAdjust, OutOfRangeParametersAreRefusedWithAClearedGrid) {
    struct Case {
        const char* what;
        void (*spoil)(AdjustWork*);
    };
    const Case cases[] = {
        {"level 200", [](AdjustWork* w) { w->quickLevel = 200.0f; }},
        {"level -200", [](AdjustWork* w) { w->quickLevel = -200.0f; }},
        {"chroma band 101", [](AdjustWork* w) { w->quickChromaBandHigh = 100.5f; }},
        {"chroma band -101", [](AdjustWork* w) { w->quickChromaBandLow = -101.0f; }},
        {"light band -1", [](AdjustWork* w) { w->quickLightBandLow = -0.5f; }},
        {"light band 101", [](AdjustWork* w) { w->quickLightBandHigh = 101.0f; }},
        {"level NaN",
         [](AdjustWork* w) { w->quickLevel = std::numeric_limits<float>::quiet_NaN(); }},
        {"band NaN",
         [](AdjustWork* w) { w->quickChromaBandLow = std::numeric_limits<float>::quiet_NaN(); }},
        {"light band NaN",
         [](AdjustWork* w) { w->quickLightBandHigh = std::numeric_limits<float>::quiet_NaN(); }},
        {"gamma 0", [](AdjustWork* w) { w->quickLightnessGamma = 0.0f; }},
        {"gamma -1", [](AdjustWork* w) { w->quickLightnessGamma = -1.0f; }},
        {"gamma NaN",
         [](AdjustWork* w) { w->quickLightnessGamma = std::numeric_limits<float>::quiet_NaN(); }},
    };
    for (const auto& c : cases) {
        auto work = WorkWithLightness({60, 127, 200});
        work->keepLightness = 1;
        SetQuick(work.get(), kAll, 40, 2.0f, 0.7f);
        c.spoil(work.get());
        ForEachNode(3, [&](const GridNode& node) { DeltaAt(work.get(), node) = {9, 9, 9}; });
        EXPECT_EQ(RunQuickAdjustment(work.get()), 10) << c.what;
        ForEachNode(3, [&](const GridNode& node) {
            const NodeDelta& d = DeltaAt(work.get(), node);
            EXPECT_EQ(d.dL | d.da | d.db, 0) << c.what;
        });
    }
    // A level of 200 is out of range whatever the hue.
    for (const float hue : {220.0f, 340.0f, 100.0f, 40.0f, 160.0f, 280.0f}) {
        auto work = WorkWithLightness({60});
        SetQuick(work.get(), kAll, hue, 200.0f, 1.0f);
        EXPECT_EQ(QuickAdjust(work.get()), 10) << hue;
    }
}

TEST(QuickAdjust, ThroughApplyDeltasAFailedRunWritesNoChange) {
    auto work = WorkWithLightness({60, 127, 200});
    work->keepPaperWhite = 0;
    SetQuick(work.get(), kAll, 40, 200.0f, 0.7f);
    EXPECT_EQ(RunQuickAdjustment(work.get()), 10);
    ApplyDeltas(work.get(), {.smoothing = SmoothingFilter::kWeighted});
    EXPECT_EQ(test::NodeOf(work.get(), 0, 0, 0, 0, 1).l, 127);
    EXPECT_EQ(test::NodeOf(work.get(), 0, 0, 0, 0, 1).a, 128);
}

}  // namespace
}  // namespace vellicor
