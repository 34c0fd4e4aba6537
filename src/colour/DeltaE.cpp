#include "colour/DeltaE.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>

namespace vellicor {

double DeltaE2000(const LabColour& first, const LabColour& second) {
    const cmsCIELab one{first.l, first.a, first.b};
    const cmsCIELab two{second.l, second.a, second.b};
    return cmsCIE2000DeltaE(&one, &two, 1.0, 1.0, 1.0);
}

double DeltaHueAb(const LabColour& first, const LabColour& second) {
    const double da = second.a - first.a;
    const double db = second.b - first.b;
    const double dC = std::hypot(second.a, second.b) - std::hypot(first.a, first.b);
    // Rounding can leave the square a hair below zero for colours of one hue.
    return std::sqrt(std::max(0.0, da * da + db * db - dC * dC));
}

double DeltaChromaticness(const LabColour& first, const LabColour& second) {
    return std::hypot(second.a - first.a, second.b - first.b);
}

}  // namespace vellicor
