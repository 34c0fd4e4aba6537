#include "engine/AccurateAdjust.h"

#include <algorithm>
#include <optional>

#include "colour/ColourConversions.h"
#include "engine/LutGrid.h"

namespace vellicor {
namespace {

// Patches darker than this contribute their a*/b* difference in proportion to their
// lightness: chroma differences measured on dark colours are less reliable.
constexpr float kChromaWeightCap = 90.0f;
// A mean difference of +10 L* gives an exponent of 1 - 0.35 = 0.65, one of -10 gives 1.35.
constexpr double kGammaPerLightness = 0.035;
constexpr double kMaxGain = 2.0;
constexpr double kSettledError = 0.2;

// Every quantity below is a float32, rounded where it is assigned; the arithmetic that
// produces it is double.
struct Lab {
    float l = 0;
    float a = 0;
    float b = 0;
};

Lab Row(const LabRows& rows, size_t i) {
    return Lab{rows[i][0], rows[i][1], rows[i][2]};
}

void Accumulate(Lab* sum, const Lab& add) {
    sum->l = static_cast<float>(static_cast<double>(sum->l) + add.l);
    sum->a = static_cast<float>(static_cast<double>(sum->a) + add.a);
    sum->b = static_cast<float>(static_cast<double>(sum->b) + add.b);
}

// The result is to minus from, so the argument order sets the sign.
Lab Difference(const Lab& from, const Lab& to) {
    return Lab{static_cast<float>(static_cast<double>(to.l) - from.l),
               static_cast<float>(static_cast<double>(to.a) - from.a),
               static_cast<float>(static_cast<double>(to.b) - from.b)};
}

// Divides without a check; the caller has to rule out a count of zero first.
Lab Mean(const Lab& sum, int32_t count) {
    return Lab{static_cast<float>(static_cast<double>(sum.l) / count),
               static_cast<float>(static_cast<double>(sum.a) / count),
               static_cast<float>(static_cast<double>(sum.b) / count)};
}

// Magnitude of wanted / achieved, in thousandths and at most 2; 1 once the remaining error
// is small or when the first adjustment did not move the component at all.
float Gain(float wanted, float achieved, float remaining) {
    if ((remaining > -kSettledError && remaining < kSettledError) || achieved == 0.0f) {
        return 1.0f;
    }
    // The sign of the ratio is dropped, so a gain never reverses the correction: wanted 4 with
    // achieved 3 or -3 gives 1.334 either way.
    double gain = ThousandthsMagnitude(static_cast<double>(wanted) / achieved);
    if (gain > kMaxGain) {
        gain = kMaxGain;
    }
    return static_cast<float>(gain);
}

}  // namespace

int32_t AccurateAdjust(AdjustWork* work, const AccurateSheetState& sheet) {
    const bool useAdjusted = sheet.accurateUseAdjusted != 0;
    Lab wanted;
    Lab achieved;
    Lab remaining;
    int32_t taking = 0;
    const size_t rows = std::min<size_t>(kSheetRows, kMeasurementRows);
    for (size_t i = 0; i < rows; ++i) {
        if (sheet.accurateTargetMeasured[i] != 1 || sheet.accuratePrinterMeasured[i] != 1 ||
            (useAdjusted && sheet.accurateAdjustedMeasured[i] != 1)) {
            continue;
        }
        ++taking;
        const Lab target = Row(work->accurateTargetLab, i);
        const Lab printer = Row(work->accuratePrinterLab, i);
        const float weight = std::min(printer.l, kChromaWeightCap);
        const Lab change{
            static_cast<float>(static_cast<double>(target.l) - printer.l),
            static_cast<float>((static_cast<double>(target.a) - printer.a) * weight / 90.0),
            static_cast<float>((static_cast<double>(target.b) - printer.b) * weight / 90.0)};
        Accumulate(&wanted, change);
        if (useAdjusted) {
            const Lab adjusted = Row(work->accurateAdjustedLab, i);
            Accumulate(&achieved, Difference(printer, adjusted));
            Accumulate(&remaining, Difference(target, adjusted));
        }
    }
    // The divisor is the record's patch count, as the dialog and the data file set it.
    const int32_t count = work->accuratePatchCount;
    if (count <= 0 || taking == 0) {
        ClearDeltas(work, TableGridPoints(work));
        return kCorrectionRejected;
    }

    const Lab s = Mean(wanted, count);
    if (!useAdjusted) {
        work->accurateLightnessGamma = static_cast<float>(1.0 - kGammaPerLightness * s.l);
        work->accurateDeltaA = s.a;
        work->accurateDeltaB = s.b;
    } else {
        const Lab e = Mean(achieved, count);
        const Lab r = Mean(remaining, count);
        const float gainL = Gain(s.l, e.l, r.l);
        const float gainA = Gain(s.a, e.a, r.a);
        const float gainB = Gain(s.b, e.b, r.b);
        work->accurateLightnessGamma = static_cast<float>(1.0 - kGammaPerLightness * s.l * gainL);
        work->accurateDeltaA = static_cast<float>(static_cast<double>(s.a) * gainA);
        work->accurateDeltaB = static_cast<float>(static_cast<double>(s.b) * gainB);
    }
    work->accurateLightBandHigh = 100.0f;
    work->accurateLightBandLow = 0.0f;
    work->accurateChromaBandHigh = 100.0f;
    work->accurateChromaBandLow = 0.0f;

    return ApplyAccurateParameters(work);
}

// Takes its input from the record alone, so it can also run on parameters set without a
// measurement.
int32_t ApplyAccurateParameters(AdjustWork* work) {
    // A mean lightness difference of about 28.6 L* or more (after its gain) drives the
    // exponent to zero or below, which the check refuses.
    const std::optional<BandParameters> band =
        CheckBand({.shiftA = work->accurateDeltaA,
                   .shiftB = work->accurateDeltaB,
                   .shiftUnit = ShiftUnit::kNode,
                   .chromaHigh = work->accurateChromaBandHigh,
                   .chromaLow = work->accurateChromaBandLow,
                   .lightHigh = work->accurateLightBandHigh,
                   .lightLow = work->accurateLightBandLow,
                   .gamma = work->accurateLightnessGamma});
    if (!band) {
        ClearDeltas(work, TableGridPoints(work));
        return kCorrectionRejected;
    }
    // The byte limits are written only once the check has passed; after a refusal they keep their
    // earlier values.
    work->accurateLightBandHighByte = band->lightHigh;
    work->accurateLightBandLowByte = band->lightLow;
    work->accurateChromaBandHighByte = band->chromaHigh;
    work->accurateChromaBandLowByte = band->chromaLow;
    BandSweep(work, *band);
    return 0;
}

// Limits are held twice, as 0..100 and as bytes, and both forms are set here because no check runs
// to derive the bytes.
void ResetAccurateParameters(AdjustWork* work) {
    work->accurateDeltaA = 0.0f;
    work->accurateDeltaB = 0.0f;
    work->accurateLightBandHigh = 100.0f;
    work->accurateChromaBandHigh = 100.0f;
    work->accurateLightBandLow = 0.0f;
    work->accurateChromaBandLow = 0.0f;
    work->accurateLightBandHighByte = 255;
    work->accurateChromaBandHighByte = 255;
    work->accurateLightBandLowByte = 0;
    work->accurateChromaBandLowByte = 0;
}

}  // namespace vellicor
