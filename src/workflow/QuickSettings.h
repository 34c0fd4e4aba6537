#pragma once
// The quick mode's choices as values of the work record, shared by the window's quick-mode
// dialog and the command line. Each setter writes its fields at once, as a click does.

#include <string>

#include "work/AdjustWork.h"

namespace vellicor {

enum class QuickArea { All, Bright, Medium, Dark };
enum class QuickHue { Cyan, Magenta, Yellow, Red, Green, Blue };

inline constexpr int kQuickStepMin = -3;
inline constexpr int kQuickStepMax = 3;

// Light and chroma bands of the area, in percent of L*.
void SetQuickArea(AdjustWork* work, QuickArea area);
void SetQuickHue(AdjustWork* work, QuickHue hue);
// Steps -3 (weak) .. +3 (strong). A step outside that range changes nothing: false.
bool SetQuickLevel(AdjustWork* work, int step);
// Steps -3 (dark) .. +3 (bright). A step outside that range changes nothing: false.
bool SetQuickLightness(AdjustWork* work, int step);

// The quick choices the record holds, in a few words: "All, Cyan 0, lightness 0" (the
// area, the hue and its level step, the lightness step).
std::string QuickSettingsText(const AdjustWork& work);

// The dialog's opening: quick mode, the defaults, then All, Cyan, level 0, lightness 0.
// Returns whether the lightness choice is offered (not while lightness is kept).
bool InitQuickSettings(AdjustWork* work);

}  // namespace vellicor
