#pragma once
// Colour differences. The corrections measure distances in CIE76, the plain Euclidean
// distance in L*a*b*; CIEDE2000, which follows what the eye sees, comes from LittleCMS so
// that our figures agree with the reference colour engine.

#include <cmath>

namespace vellicor {

struct LabColour {
    double l = 0;
    double a = 0;
    double b = 0;
};

// The square of the CIE76 distance, from the differences of L*, a* and b*: enough to test a
// distance against a radius without the square root.
inline double DeltaE76Squared(double dL, double da, double db) {
    return dL * dL + da * da + db * db;
}

// CIE76 from the differences of L*, a* and b*. Inline: a table's summary takes it per node.
inline double DeltaE76(double dL, double da, double db) {
    return std::sqrt(DeltaE76Squared(dL, da, db));
}

// CIEDE2000 with the reference conditions' weights (kL = kC = kH = 1).
double DeltaE2000(const LabColour& first, const LabColour& second);

// The parts of a CIELAB difference that print tolerances judge on their own: the hue
// difference ΔH*ab (what is left of ΔE*ab without the lightness and chroma differences,
// without its sign) and the chromaticness difference ΔCh (ΔE*ab without the lightness
// difference).
double DeltaHueAb(const LabColour& first, const LabColour& second);
double DeltaChromaticness(const LabColour& first, const LabColour& second);

}  // namespace vellicor
