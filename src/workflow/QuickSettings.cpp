/*
 * Maps the quick mode's choices onto float fields of the work record through constant tables, and
 * maps the fields back to words. Setters index a table by the enum's value or by the step minus
 * kQuickStepMin, so table order and enum order must stay in step. QuickSettingsText searches the
 * same tables for an exactly equal float, so a value that came from elsewhere reads as "?".
 * InitQuickSettings writes plain defaults and then goes through the setters.
 */
#include "workflow/QuickSettings.h"

#include <array>
#include <string>

namespace vellicor {
namespace {

struct Band {
    float high;
    float low;
};

constexpr std::array<Band, 4> kAreaBands = {{
    {100.0f, 0.0f},   // All
    {100.0f, 66.6f},  // Bright
    {66.6f, 33.3f},   // Medium
    {33.3f, 0.0f},    // Dark
}};

// Degrees, in the order of QuickHue.
constexpr std::array<float, 6> kHueAngles = {220.0f, 340.0f, 100.0f, 40.0f, 160.0f, 280.0f};

// Indexed by step + 3.
constexpr std::array<float, 7> kLevels = {-2.0f, -1.2f, -0.4f, 0.0f, 0.4f, 1.2f, 2.0f};
// Runs against the step: a higher step means a smaller gamma, so -3 gives 1.3, 0 gives 1.0 and +3
// gives 0.7.
constexpr std::array<float, 7> kLightnessGammas = {1.3f, 1.2f, 1.1f, 1.0f, 0.9f, 0.8f, 0.7f};

constexpr std::array<const char*, 4> kAreaNames = {"All", "Bright", "Medium", "Dark"};
constexpr std::array<const char*, 6> kHueNames = {"Cyan", "Magenta", "Yellow",
                                                  "Red",  "Green",   "Blue"};

// The step whose table value the record holds, as "+2", "0" or "-1"; "?" for none.
std::string StepText(const std::array<float, 7>& table, float value) {
    // Exact float comparison works because the setters copy these same constants. A level of 1.2
    // is found at index 5, and 5 - 3 gives "+2".
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i] == value) {
            const int step = static_cast<int>(i) + kQuickStepMin;
            return (step > 0 ? "+" : "") + std::to_string(step);
        }
    }
    return "?";
}

bool StepInRange(int step) {
    return step >= kQuickStepMin && step <= kQuickStepMax;
}

}  // namespace

void SetQuickArea(AdjustWork* work, QuickArea area) {
    // `at` throws for a value cast from outside the enum, before any band is written.
    const Band& band = kAreaBands.at(static_cast<size_t>(area));
    work->quickLightBandHigh = band.high;
    work->quickLightBandLow = band.low;
    work->quickChromaBandHigh = band.high;
    work->quickChromaBandLow = band.low;
}

void SetQuickHue(AdjustWork* work, QuickHue hue) {
    work->quickHueAngle = kHueAngles.at(static_cast<size_t>(hue));
}

bool SetQuickLevel(AdjustWork* work, int step) {
    if (!StepInRange(step)) {
        return false;
    }
    work->quickLevel = kLevels.at(static_cast<size_t>(step - kQuickStepMin));
    return true;
}

bool SetQuickLightness(AdjustWork* work, int step) {
    if (!StepInRange(step)) {
        return false;
    }
    work->quickLightnessGamma = kLightnessGammas.at(static_cast<size_t>(step - kQuickStepMin));
    return true;
}

std::string QuickSettingsText(const AdjustWork& work) {
    std::string area = "?";
    for (size_t i = 0; i < kAreaBands.size(); ++i) {
        // Comparing the light band is enough for a record set by SetQuickArea, which gives the
        // chroma band the same limits.
        if (kAreaBands[i].high == work.quickLightBandHigh &&
            kAreaBands[i].low == work.quickLightBandLow) {
            area = kAreaNames[i];
        }
    }
    std::string hue = "?";
    for (size_t i = 0; i < kHueAngles.size(); ++i) {
        if (kHueAngles[i] == work.quickHueAngle) {
            hue = kHueNames[i];
        }
    }
    return area + ", " + hue + " " + StepText(kLevels, work.quickLevel) + ", lightness " +
           StepText(kLightnessGammas, work.quickLightnessGamma);
}

bool InitQuickSettings(AdjustWork* work) {
    work->adjustMode = kModeQuick;
    work->quickLevel = 0.0f;
    // No hue has the angle 0; SetQuickHue below replaces it with Cyan's 220.
    work->quickHueAngle = 0.0f;
    work->quickLightBandHigh = 100.0f;
    work->quickLightBandLow = 0.0f;
    work->quickChromaBandHigh = 100.0f;
    work->quickChromaBandLow = 0.0f;
    // SetQuickArea writes the float bands but not these bytes, so they are set here.
    work->quickLightBandHighByte = 255;
    work->quickLightBandLowByte = 0;
    work->quickChromaBandHighByte = 255;
    work->quickChromaBandLowByte = 0;
    SetQuickArea(work, QuickArea::All);
    SetQuickHue(work, QuickHue::Cyan);
    SetQuickLevel(work, 0);
    SetQuickLightness(work, 0);
    return work->keepLightness != 1;
}

}  // namespace vellicor
