#include "engine/QuickAdjust.h"

#include <cmath>

#include "colour/ColourConversions.h"
#include "engine/LutGrid.h"

namespace vellicor {
namespace {

bool InRange(double v, double low, double high) {
    return v >= low && v <= high;  // false for NaN
}

}  // namespace

int32_t QuickAdjust(AdjustWork* work) {
    ClearDeltas(work, TableGridPoints(work));

    const float angle =
        static_cast<float>(static_cast<double>(work->quickHueAngle) * 3.141592 / 180.0);
    float shiftA = 0;
    float shiftB = 0;
    PolarToAb(work->quickLevel, angle, &shiftA, &shiftB);
    if (!InRange(shiftA, -100.0, 100.0) || !InRange(shiftB, -100.0, 100.0)) {
        return kCorrectionRejected;
    }
    shiftA = static_cast<float>(static_cast<double>(shiftA) * 255.0 / 100.0);
    shiftB = static_cast<float>(static_cast<double>(shiftB) * 255.0 / 100.0);

    if (!InRange(work->quickChromaBandHigh, -100.0, 100.0) ||
        !InRange(work->quickChromaBandLow, -100.0, 100.0)) {
        return kCorrectionRejected;
    }
    work->quickChromaBandHighByte = PercentToNodeScale(work->quickChromaBandHigh);
    work->quickChromaBandLowByte = PercentToNodeScale(work->quickChromaBandLow);

    if (!InRange(work->quickLightBandHigh, 0.0, 100.0) ||
        !InRange(work->quickLightBandLow, 0.0, 100.0)) {
        return kCorrectionRejected;
    }
    work->quickLightBandHighByte = PercentToNodeScale(work->quickLightBandHigh);
    work->quickLightBandLowByte = PercentToNodeScale(work->quickLightBandLow);

    // The curve t^gamma has no meaning for an exponent of zero or below (it is not even finite
    // at t = 0); the settings never produce one, so such a record is refused, not applied.
    const float gamma = work->quickLightnessGamma;
    if (!(gamma > 0.0f) || !std::isfinite(gamma)) {
        return kCorrectionRejected;
    }

    BandSweep(work, gamma, shiftA, shiftB, work->quickChromaBandLowByte,
              work->quickChromaBandHighByte, work->quickLightBandLowByte,
              work->quickLightBandHighByte);
    return 0;
}

int32_t RunQuickAdjustment(AdjustWork* work) {
    const int32_t status = QuickAdjust(work);
    if (status != 0) {
        return status;
    }
    if (work->keepLightness == 1) {
        ClearLightnessDeltas(work);
    }
    return 0;
}

}  // namespace vellicor
