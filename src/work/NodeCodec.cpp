#include "work/NodeCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "icc/TagTypes.h"
#include "work/TableEvaluator.h"

namespace vellicor {
namespace {

// Expands along the first row. Entries 0 to 8 are the matrix row by row; the offsets in 9 to 11
// play no part in whether it can be inverted.
double Determinant(const std::array<double, 12>& m) {
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// The inverse of the 3 x 3 part of a matrix whose determinant is not zero.
std::array<double, 9> Inverse(const std::array<double, 12>& m) {
    const double det = Determinant(m);
    // The transposed cofactors over the determinant, again row by row, so that entry 3 * row +
    // column multiplies that column's input.
    return {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
            (m[1] * m[5] - m[2] * m[4]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
            (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
            (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
            (m[0] * m[4] - m[1] * m[3]) / det};
}

// Every sample exactly on the straight line from 0 to the curve's top: the curve at code / top
// is then code / top to within a few units in the last place, far inside the half step that
// rounding to a stored value allows. (IsIdentity also admits curves a unit off the line.)
bool ExactIdentity(const ToneCurve& curve) {
    const std::vector<uint16_t>& samples = curve.Samples();
    const uint64_t last = samples.size() - 1;
    for (uint64_t i = 0; i <= last; ++i) {
        if (uint64_t{samples[i]} * last != i * curve.SampleMax()) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string WhyNotInvertible(const LutTag& table) {
    const char* outputName = table.type == kLutAtoBType ? "B curve" : "output curve";
    for (size_t i = 0; i < table.outputCurves.size(); ++i) {
        if (!table.outputCurves[i].IsMonotone()) {
            return std::string("its ") + outputName + " " + std::to_string(i + 1) +
                   " is not monotone, so a change cannot be written back";
        }
    }
    if (table.hasMCurves) {
        for (size_t i = 0; i < table.mCurves.size(); ++i) {
            if (!table.mCurves[i].IsMonotone()) {
                return "its M curve " + std::to_string(i + 1) +
                       " is not monotone, so a change cannot be written back";
            }
        }
    }
    if (table.hasMatrix) {
        // Tested before Inverse is called below, which divides by this determinant.
        if (std::fabs(Determinant(table.matrix)) < 1e-9) {
            return "its matrix cannot be inverted, so a change cannot be written back";
        }
        // The smallest change of a stored colour (one part in 65535 of its range) asks this
        // much of the codes' whole range; beyond one, every such change leaves the range.
        double largest = 0;
        for (const double entry : Inverse(table.matrix)) {
            largest = std::max(largest, std::fabs(entry));
        }
        // A diagonal of 1, 1 and 0.00001 passes the determinant test, but its inverse holds
        // 100000, and 100000 / 65535 is about 1.5, so it is refused here.
        if (largest / 65535.0 >= 1.0) {
            return "its matrix is so nearly singular that the smallest change of a colour moves "
                   "its codes past their whole range, so a change cannot be written back";
        }
    }
    return {};
}

NodeCodec::NodeCodec(const LutTag& table, bool xyz)
    : table_(table),
      encoding_(LabEncodingOf(table.type)),
      valueBytes_(table.type == kLut8Type ? 1 : 2),
      codeMax_(table.clutPrecision == 1 ? 0xFF : 0xFFFF),
      xyz_(xyz),
      separable_(!table.hasMatrix && !xyz) {
    const int32_t lightnessMax = 255 * (valueBytes_ == 2 ? 256 : 1);
    const int32_t fullMax = valueBytes_ == 2 ? 0xFFFF : 0xFF;
    if (separable_) {
        // lut8 codes and values both run 0..255, lut16 ones 0..65535 (the legacy encoding's
        // normalised value is the code over 65535); lutAtoB's encoding scales them apart.
        const bool codesAreValues =
            table.type != kLutAtoBType && codeMax_ == static_cast<uint32_t>(fullMax);
        for (size_t ch = 0; ch < 3; ++ch) {
            if (codesAreValues && ExactIdentity(table_.outputCurves[ch])) {
                direct_[ch] = true;
                valueMin_[ch] = 0;
                valueMax_[ch] = fullMax;
                continue;
            }
            decoded_[ch].resize(size_t{codeMax_} + 1);
            for (uint32_t code = 0; code <= codeMax_; ++code) {
                decoded_[ch][code] =
                    static_cast<uint16_t>(FromNormalised(ChannelForward(ch, code)));
            }
            const auto [low, high] = std::minmax_element(decoded_[ch].begin(), decoded_[ch].end());
            valueMin_[ch] = *low;
            valueMax_[ch] = *high;
        }
    } else {
        valueMin_ = {0, 0, 0};
        valueMax_ = {fullMax, fullMax, fullMax};
        if (table_.hasMatrix) {
            inverse_ = Inverse(table_.matrix);  // for Encode
        }
    }
    valueMax_[0] = std::min(valueMax_[0], lightnessMax);
    for (size_t ch = 0; ch < 3; ++ch) {
        valueMax_[ch] = std::max(valueMax_[ch], valueMin_[ch]);
    }
}

double NodeCodec::ToNormalised(int32_t value) const {
    return LabValueToNormalised(encoding_, value);
}

int32_t NodeCodec::FromNormalised(double y) const {
    return LabValueFromNormalised(encoding_, y);
}

// Holds only for tables without a matrix, which would come between the two curves. Types other
// than kLutAtoBType go straight from the code through the output curve.
double NodeCodec::ChannelForward(size_t channel, uint32_t code) const {
    if (table_.type != kLutAtoBType) {
        return table_.outputCurves[channel].EvaluateCode(code, codeMax_);
    }
    const double m = table_.hasMCurves ? table_.mCurves[channel].EvaluateCode(code, codeMax_)
                                       : static_cast<double>(code) / codeMax_;
    return table_.outputCurves[channel].Evaluate(m);
}

// Clamping comes first, so the cast never sees a negative number. With 255 as the highest code,
// 0.5 gives 127.5, which rounds to 128.
uint32_t NodeCodec::ToCode(double x) const {
    return static_cast<uint32_t>(std::lround(std::clamp(x, 0.0, 1.0) * codeMax_));
}

// Undoes ChannelForward in the opposite order: the output curve first, then the M curve if there
// is one.
uint32_t NodeCodec::ChannelInverse(size_t channel, double y) const {
    double x = table_.outputCurves[channel].Invert(y);
    if (table_.type == kLutAtoBType && table_.hasMCurves) {
        x = table_.mCurves[channel].Invert(x);
    }
    return ToCode(x);
}

void NodeCodec::ValuesFromPcs(const std::array<double, 3>& y,
                              std::array<int32_t, 3>* values) const {
    if (!xyz_) {
        for (size_t ch = 0; ch < 3; ++ch) {
            (*values)[ch] = FromNormalised(y[ch]);
        }
        return;
    }
    const double xyz[3] = {y[0] * kXyzPerNormalised, y[1] * kXyzPerNormalised,
                           y[2] * kXyzPerNormalised};
    double lab[3] = {};
    PcsXyzToLab(xyz, lab);
    // Stored values: L* 100 at 255 node units, a* and b* + 128, each times the table's scale.
    const double scale = valueBytes_ == 2 ? 256.0 : 1.0;
    const double stored[3] = {lab[0] * 2.55 * scale, (lab[1] + 128.0) * scale,
                              (lab[2] + 128.0) * scale};
    for (size_t ch = 0; ch < 3; ++ch) {
        const double v = std::isfinite(stored[ch]) ? stored[ch] : 0.0;
        (*values)[ch] = static_cast<int32_t>(std::lround(
            std::clamp(v, static_cast<double>(valueMin_[ch]), static_cast<double>(valueMax_[ch]))));
    }
}

std::array<double, 3> NodeCodec::PcsFromValues(const std::array<int32_t, 3>& values) const {
    const int32_t top = valueBytes_ == 2 ? 0xFFFF : 0xFF;
    std::array<double, 3> y{};
    if (!xyz_) {
        for (size_t ch = 0; ch < 3; ++ch) {
            y[ch] = ToNormalised(std::clamp(values[ch], 0, top));
        }
        return y;
    }
    const double scale = valueBytes_ == 2 ? 256.0 : 1.0;
    const double lab[3] = {values[0] / scale / 2.55, values[1] / scale - 128.0,
                           values[2] / scale - 128.0};
    double xyz[3] = {};
    PcsLabToXyz(lab, xyz);
    for (size_t ch = 0; ch < 3; ++ch) {
        y[ch] = std::clamp(xyz[ch] / kXyzPerNormalised, 0.0, 1.0);
    }
    return y;
}

bool NodeCodec::Encodable(const std::array<int32_t, 3>& values) const {
    if (!xyz_) {
        return true;
    }
    const double scale = valueBytes_ == 2 ? 256.0 : 1.0;
    const double lab[3] = {values[0] / scale / 2.55, values[1] / scale - 128.0,
                           values[2] / scale - 128.0};
    double xyz[3] = {};
    PcsLabToXyz(lab, xyz);
    for (const double v : xyz) {
        if (!(v >= 0.0 && v <= kXyzPerNormalised)) {
            return false;
        }
    }
    return true;
}

void NodeCodec::DecodeMixed(const std::array<uint32_t, 3>& codes,
                            std::array<int32_t, 3>* values) const {
    std::array<double, 3> y{};
    if (!table_.hasMatrix) {
        for (size_t ch = 0; ch < 3; ++ch) {
            y[ch] = ChannelForward(ch, std::min(codes[ch], codeMax_));
        }
        ValuesFromPcs(y, values);
        return;
    }
    std::array<double, 3> m{};
    for (size_t ch = 0; ch < 3; ++ch) {
        const uint32_t code = std::min(codes[ch], codeMax_);
        m[ch] = table_.hasMCurves ? table_.mCurves[ch].EvaluateCode(code, codeMax_)
                                  : static_cast<double>(code) / codeMax_;
    }
    const auto& k = table_.matrix;
    for (size_t ch = 0; ch < 3; ++ch) {
        const double v = k[3 * ch] * m[0] + k[3 * ch + 1] * m[1] + k[3 * ch + 2] * m[2] + k[9 + ch];
        y[ch] = table_.outputCurves[ch].Evaluate(std::clamp(v, 0.0, 1.0));
    }
    ValuesFromPcs(y, values);
}

void NodeCodec::PrepareEncoding() {
    if (!separable_ || prepared_) {
        return;
    }
    prepared_ = true;
    // Decoding is monotone in the code, so one sweep over the codes, in the order of their
    // values, finds for every value the code whose decoded value lies nearest.
    const int32_t top = valueBytes_ == 2 ? 0xFFFF : 0xFF;
    for (size_t ch = 0; ch < 3; ++ch) {
        if (direct_[ch]) {
            continue;
        }
        const std::vector<uint16_t>& decoded = decoded_[ch];
        const bool rising = decoded.back() >= decoded.front();
        const auto codeAt = [&](uint32_t i) { return rising ? i : codeMax_ - i; };
        const auto valueAt = [&](uint32_t i) { return int32_t{decoded[codeAt(i)]}; };
        encoded_[ch].resize(static_cast<size_t>(top) + 1);
        uint32_t i = 0;
        for (int32_t v = 0; v <= top; ++v) {
            while (i < codeMax_ && valueAt(i + 1) <= v) {
                ++i;
            }
            uint32_t best = i;
            if (i < codeMax_ && std::abs(valueAt(i + 1) - v) < std::abs(valueAt(i) - v)) {
                best = i + 1;
            }
            encoded_[ch][static_cast<size_t>(v)] = static_cast<uint16_t>(codeAt(best));
        }
    }
}

void NodeCodec::EncodeUntabulated(const std::array<int32_t, 3>& values,
                                  std::array<uint32_t, 3>* codes) const {
    const int32_t top = valueBytes_ == 2 ? 0xFFFF : 0xFF;
    if (separable_) {
        for (size_t ch = 0; ch < 3; ++ch) {
            const int32_t v = std::clamp(values[ch], 0, top);
            (*codes)[ch] = direct_[ch]            ? static_cast<uint32_t>(v)
                           : encoded_[ch].empty() ? ChannelInverse(ch, ToNormalised(v))
                                                  : encoded_[ch][static_cast<size_t>(v)];
        }
        return;
    }
    const std::array<double, 3> y = PcsFromValues(values);
    if (!table_.hasMatrix) {
        for (size_t ch = 0; ch < 3; ++ch) {
            (*codes)[ch] = ChannelInverse(ch, y[ch]);
        }
        return;
    }
    std::array<double, 3> v{};
    for (size_t ch = 0; ch < 3; ++ch) {
        v[ch] = table_.outputCurves[ch].Invert(y[ch]) - table_.matrix[9 + ch];
    }
    for (size_t ch = 0; ch < 3; ++ch) {
        double m =
            inverse_[3 * ch] * v[0] + inverse_[3 * ch + 1] * v[1] + inverse_[3 * ch + 2] * v[2];
        m = std::clamp(m, 0.0, 1.0);
        if (table_.hasMCurves) {
            m = table_.mCurves[ch].Invert(m);
        }
        (*codes)[ch] = ToCode(m);
    }
}

std::array<int32_t, 3> NodeCodec::MixedTolerance(const std::array<uint32_t, 3>& codes) const {
    std::array<int32_t, 3> at{};
    Decode(codes, &at);
    // Starting at one keeps every tolerance at least one, which ReadBackTable counts on when it
    // skips nodes that land within one.
    std::array<int32_t, 3> tolerance{1, 1, 1};
    for (size_t code = 0; code < 3; ++code) {
        std::array<int32_t, 3> step{};
        // Both neighbours are tried and the larger move is kept, since a curve can be steeper on
        // one side of a code than on the other.
        for (const int direction : {-1, 1}) {
            std::array<uint32_t, 3> moved = codes;
            // Signed and wider than the code, so that one below code 0 is -1 and is skipped rather
            // than wrapping round.
            const int64_t next = int64_t{std::min(codes[code], codeMax_)} + direction;
            if (next < 0 || next > int64_t{codeMax_}) {
                continue;
            }
            moved[code] = static_cast<uint32_t>(next);
            std::array<int32_t, 3> there{};
            Decode(moved, &there);
            for (size_t ch = 0; ch < 3; ++ch) {
                step[ch] = std::max(step[ch], std::abs(there[ch] - at[ch]));
            }
        }
        for (size_t ch = 0; ch < 3; ++ch) {
            // The moves add up because all three codes may be rounded at once: if they shift a
            // channel by 3, 0 and 2, its tolerance is 1 + 3 + 0 + 2 = 6.
            tolerance[ch] += step[ch];
        }
    }
    return tolerance;
}

}  // namespace vellicor
