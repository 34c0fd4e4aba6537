#include "work/TableEvaluator.h"

#include "icc/TagTypes.h"

namespace vellicor {

LabEncoding LabEncodingOf(uint32_t tableType) {
    // The tag-type table names the encoding; colour/ knows it by its own enumeration.
    switch (LabEncodingOfType(tableType)) {
        case TableLabEncoding::kLegacy16:
            return LabEncoding::kLegacy16;
        case TableLabEncoding::kVersion4:
            return LabEncoding::kVersion4;
        case TableLabEncoding::kEightBit:
        case TableLabEncoding::kNone:
            break;
    }
    return LabEncoding::kEightBit;
}

AxisPlace PlaceWholePercent(std::span<const uint16_t> samples, int64_t sampleMax, int32_t points,
                            int32_t percent) {
    if (points < 1 || samples.empty() || sampleMax < 1) {
        return AxisPlace{};
    }
    const int64_t p = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    const int64_t last = static_cast<int64_t>(samples.size()) - 1;
    constexpr int64_t kScale = 100;
    const int64_t scaled = p * last;  // curve index x 100
    const int64_t index = scaled / kScale;
    const int64_t remainder = scaled % kScale;
    const int64_t lower = samples[static_cast<size_t>(index)];
    const int64_t upper = index < last ? samples[static_cast<size_t>(index + 1)] : lower;
    // Curve output x 100, then on the grid's n - 1 intervals.
    const int64_t output = lower * kScale + remainder * (upper - lower);
    const int64_t numerator = output * (points - 1);
    const int64_t denominator = sampleMax * kScale;
    AxisPlace place;
    place.cell = static_cast<int32_t>(numerator / denominator);
    place.fraction =
        static_cast<double>(numerator % denominator) / static_cast<double>(denominator);
    return place;
}

CellCorners MultilinearCorners(const std::array<AxisPlace, 4>& place, int32_t points) {
    CellCorners corners;
    const int32_t upper = points > 1 ? 1 : 0;
    for (size_t corner = 0; corner < CellCorners::kCount; ++corner) {
        int32_t index = 0;
        double weight = 1.0;
        for (size_t axis = 0; axis < 4; ++axis) {
            const bool high = ((corner >> (3 - axis)) & 1) != 0;
            // A place on the last point itself (PlaceWholePercent at the top of a curve) has no
            // cell above it; its upper corner, of weight 0, is the point again.
            index = index * points + std::min(place[axis].cell + (high ? upper : 0), points - 1);
            weight *= high ? place[axis].fraction : 1.0 - place[axis].fraction;
        }
        corners.index[corner] = index;
        corners.weight[corner] = weight;
    }
    return corners;
}

std::array<double, 3> LabFromNormalised(LabEncoding encoding, const std::array<double, 3>& y) {
    const double s = encoding == LabEncoding::kLegacy16 ? 65535.0 / 65280.0 : 1.0;
    return {y[0] * 100.0 * s, y[1] * 255.0 * s - 128.0, y[2] * 255.0 * s - 128.0};
}

std::array<double, 3> NormalisedFromLab(LabEncoding encoding, const std::array<double, 3>& lab) {
    const double s = encoding == LabEncoding::kLegacy16 ? 65280.0 / 65535.0 : 1.0;
    return {std::clamp(lab[0] / 100.0 * s, 0.0, 1.0),
            std::clamp((lab[1] + 128.0) / 255.0 * s, 0.0, 1.0),
            std::clamp((lab[2] + 128.0) / 255.0 * s, 0.0, 1.0)};
}

}  // namespace vellicor
