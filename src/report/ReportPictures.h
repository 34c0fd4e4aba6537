#pragma once
// The report's pictures as SVG text: drawn once, shown by the window and embedded in the page.
// Sizes are CSS pixels; every picture states its width and height.

#include <array>
#include <string>
#include <vector>

#include "report/ProfileReport.h"

namespace vellicor {

// An sRGB colour, 0..255 per channel.
struct Srgb8 {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Srgb8&) const = default;
};

// How a D50 L*a*b* is shown on an sRGB screen or page: relative colorimetric through
// LittleCMS, clipped to the gamut.
Srgb8 LabToSrgb(const LabColour& lab);
// "#rrggbb".
std::string HexColour(const Srgb8& colour);

struct SvgRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// Where SwatchesSvg paints a swatch's colour before (left) and after (right) the correction.
struct SwatchPlace {
    SvgRect before;
    SvgRect after;
};

// The swatches, a row per group (wrapped where a group is long), each as a before/after pair
// with its name and CIEDE2000.
std::string SwatchesSvg(const ProfileReport& report);
// Indexed like report.swatches.
std::vector<SwatchPlace> SwatchPlaces(const ProfileReport& report);

// The CIEDE2000 maps side by side, with their colour scale.
std::string DeltaMapsSvg(const ProfileReport& report);

// L* against ink percent for the four inks, before dashed and after solid.
std::string InkCurvesSvg(const ProfileReport& report);

// The shade a map gives a CIEDE2000: white at 0, through yellow and orange to dark red at
// kMapScaleTop and beyond.
inline constexpr double kMapScaleTop = 6.0;
Srgb8 MapShade(double deltaE);

// Text for SVG or HTML content and attribute values.
std::string EscapeMarkup(const std::string& text);

}  // namespace vellicor
