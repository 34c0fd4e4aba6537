#include "engine/QuickAdjust.h"

#include <optional>

#include "colour/ColourConversions.h"
#include "engine/LutGrid.h"

namespace vellicor {

int32_t QuickAdjust(AdjustWork* work) {
    const float angle =
        static_cast<float>(static_cast<double>(work->quickHueAngle) * 3.141592 / 180.0);
    float shiftA = 0;
    float shiftB = 0;
    PolarToAb(work->quickLevel, angle, &shiftA, &shiftB);
    const std::optional<BandParameters> band = CheckBand({.shiftA = shiftA,
                                                          .shiftB = shiftB,
                                                          .shiftUnit = ShiftUnit::kPercent,
                                                          .chromaHigh = work->quickChromaBandHigh,
                                                          .chromaLow = work->quickChromaBandLow,
                                                          .lightHigh = work->quickLightBandHigh,
                                                          .lightLow = work->quickLightBandLow,
                                                          .gamma = work->quickLightnessGamma});
    if (!band) {
        ClearDeltas(work, TableGridPoints(work));
        return kCorrectionRejected;
    }
    work->quickChromaBandHighByte = band->chromaHigh;
    work->quickChromaBandLowByte = band->chromaLow;
    work->quickLightBandHighByte = band->lightHigh;
    work->quickLightBandLowByte = band->lightLow;
    BandSweep(work, *band);
    return 0;
}

int32_t RunQuickAdjustment(AdjustWork* work) {
    return QuickAdjust(work);
}

}  // namespace vellicor
