#include "workflow/QuickSettings.h"

#include <gtest/gtest.h>

#include <memory>

namespace vellicor {
namespace {

TEST(QuickSettingsTest, EachChoiceWritesItsValues) {
    auto work = std::make_unique<AdjustWork>();
    struct AreaCase {
        QuickArea area;
        float high;
        float low;
    };
    for (const AreaCase& c :
         {AreaCase{QuickArea::All, 100.0f, 0.0f}, AreaCase{QuickArea::Bright, 100.0f, 66.6f},
          AreaCase{QuickArea::Medium, 66.6f, 33.3f}, AreaCase{QuickArea::Dark, 33.3f, 0.0f}}) {
        SetQuickArea(work.get(), c.area);
        EXPECT_EQ(work->quickLightBandHigh, c.high);
        EXPECT_EQ(work->quickLightBandLow, c.low);
        EXPECT_EQ(work->quickChromaBandHigh, c.high);
        EXPECT_EQ(work->quickChromaBandLow, c.low);
    }

    const QuickHue hues[] = {QuickHue::Cyan, QuickHue::Magenta, QuickHue::Yellow,
                             QuickHue::Red,  QuickHue::Green,   QuickHue::Blue};
    const float angles[] = {220.0f, 340.0f, 100.0f, 40.0f, 160.0f, 280.0f};
    for (size_t i = 0; i < std::size(hues); ++i) {
        SetQuickHue(work.get(), hues[i]);
        EXPECT_EQ(work->quickHueAngle, angles[i]);
    }

    const float levels[] = {-2.0f, -1.2f, -0.4f, 0.0f, 0.4f, 1.2f, 2.0f};
    const float gammas[] = {1.3f, 1.2f, 1.1f, 1.0f, 0.9f, 0.8f, 0.7f};
    for (int step = -3; step <= 3; ++step) {
        ASSERT_TRUE(SetQuickLevel(work.get(), step));
        ASSERT_TRUE(SetQuickLightness(work.get(), step));
        EXPECT_EQ(work->quickLevel, levels[step + 3]) << step;
        EXPECT_EQ(work->quickLightnessGamma, gammas[step + 3]) << step;
    }

    // A step off the scale is no choice at all.
    EXPECT_FALSE(SetQuickLevel(work.get(), 4));
    EXPECT_FALSE(SetQuickLightness(work.get(), -4));
    EXPECT_EQ(work->quickLevel, 2.0f);
    EXPECT_EQ(work->quickLightnessGamma, 0.7f);
}

TEST(QuickSettingsTest, OpeningStartsFromTheDefaultsWhateverWasChosenBefore) {
    auto work = std::make_unique<AdjustWork>();
    work->adjustMode = kModeSpot;
    SetQuickArea(work.get(), QuickArea::Dark);
    SetQuickHue(work.get(), QuickHue::Red);
    SetQuickLevel(work.get(), 3);
    SetQuickLightness(work.get(), -3);
    work->quickLightBandHighByte = 7;

    EXPECT_TRUE(InitQuickSettings(work.get()));
    EXPECT_EQ(work->adjustMode, kModeQuick);
    EXPECT_EQ(work->quickLightBandHigh, 100.0f);
    EXPECT_EQ(work->quickLightBandLow, 0.0f);
    EXPECT_EQ(work->quickChromaBandHigh, 100.0f);
    EXPECT_EQ(work->quickChromaBandLow, 0.0f);
    EXPECT_EQ(work->quickHueAngle, 220.0f);
    EXPECT_EQ(work->quickLevel, 0.0f);
    EXPECT_EQ(work->quickLightnessGamma, 1.0f);
    EXPECT_EQ(work->quickLightBandHighByte, 255);
    EXPECT_EQ(work->quickLightBandLowByte, 0);
    EXPECT_EQ(work->quickChromaBandHighByte, 255);
    EXPECT_EQ(work->quickChromaBandLowByte, 0);

    // Kept lightness withdraws the lightness choice and leaves the gamma neutral.
    work->keepLightness = 1;
    SetQuickLightness(work.get(), 2);
    EXPECT_FALSE(InitQuickSettings(work.get()));
    EXPECT_EQ(work->quickLightnessGamma, 1.0f);
}

}  // namespace
}  // namespace vellicor
