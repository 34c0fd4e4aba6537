#include "icc/CurveTag.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "icc/ByteOrder.h"
#include "icc/TagTypes.h"

namespace vellicor {
namespace {

// Clamping comes before scaling so that results outside 0 to 1 saturate instead of wrapping in 16
// bits: 1.2 gives 65535 and 0.5 gives 32768. NaN passes through the clamp, so callers must not
// hand one in.
uint16_t ToSample(double y) {
    return static_cast<uint16_t>(std::lround(std::clamp(y, 0.0, 1.0) * 65535.0));
}

double S15Fixed16(uint32_t raw) {
    // The cast to a signed type must come before the division, or negative parameters would turn
    // into large positive ones: 0xFFFF8000 is -0.5.
    return static_cast<int32_t>(raw) / 65536.0;
}

// The ICC parametric functions, types 0 to 4.
double Parametric(uint16_t function, const double* p, double x) {
    const double g = p[0];
    switch (function) {
        case 0:
            return std::pow(x, g);
        case 1:
            return x >= -p[2] / p[1] ? std::pow(p[1] * x + p[2], g) : 0.0;
        case 2:
            return x >= -p[2] / p[1] ? std::pow(p[1] * x + p[2], g) + p[3] : p[3];
        case 3:
            return x >= p[4] ? std::pow(p[1] * x + p[2], g) : p[3] * x;
        default:
            return x >= p[4] ? std::pow(p[1] * x + p[2], g) + p[5] : p[3] * x + p[6];
    }
}

}  // namespace

bool ReadCurveElement(std::span<const uint8_t> tag, uint64_t offset, ToneCurve* curve,
                      uint64_t* length, std::string* reason) {
    uint32_t count = 0;
    // Once the count has loaded, at least 12 bytes follow the offset, so the subtraction cannot
    // wrap. Dividing the remaining bytes by 2 avoids multiplying an unchecked count.
    if (!LoadBe32(tag, offset + 8, &count) || count > (tag.size() - offset - 12) / 2) {
        *reason = "a curve runs past the end of its tag";
        return false;
    }
    *length = 12 + uint64_t{count} * 2;
    if (count == 0) {
        *curve = ToneCurve();
    } else if (count == 1) {
        uint16_t raw = 0;
        LoadBe16(tag, offset + 12, &raw);
        // A single entry is not a sample but an exponent with 8 fractional bits: 0x0180 is 384 /
        // 256 = 1.5.
        const double gamma = raw / 256.0;
        std::vector<uint16_t> samples(kSampledCurveEntries);
        for (uint32_t i = 0; i < kSampledCurveEntries; ++i) {
            samples[i] = ToSample(std::pow(i / double(kSampledCurveEntries - 1), gamma));
        }
        *curve = ToneCurve(std::move(samples), 0xFFFF);
    } else {
        std::vector<uint16_t> samples(count);
        for (uint32_t i = 0; i < count; ++i) {
            LoadBe16(tag, offset + 12 + 2 * uint64_t{i}, &samples[i]);
        }
        *curve = ToneCurve(std::move(samples), 0xFFFF);
    }
    return true;
}

bool ReadParametricCurveElement(std::span<const uint8_t> tag, uint64_t offset, ToneCurve* curve,
                                uint64_t* length, std::string* reason) {
    static constexpr int kParameters[] = {1, 3, 4, 5, 7};
    uint16_t function = 0;
    if (!LoadBe16(tag, offset + 8, &function)) {
        *reason = "a parametric curve runs past the end of its tag before its function type";
        return false;
    }
    if (function > 4) {
        *reason = "a parametric curve has the unknown function type " + std::to_string(function);
        return false;
    }
    const int count = kParameters[function];
    double p[7] = {};
    for (int i = 0; i < count; ++i) {
        uint32_t raw = 0;
        if (!LoadBe32(tag, offset + 12 + 4 * static_cast<uint64_t>(i), &raw)) {
            *reason = "a parametric curve of function type " + std::to_string(function) +
                      " needs " + std::to_string(count) +
                      " parameters but runs past the end of its tag";
            return false;
        }
        p[i] = S15Fixed16(raw);
    }
    // x^g has no meaning for g of zero or below (it is not even finite at 0), and what readers
    // make of it differs wildly: such a curve is refused, not sampled.
    if (!(p[0] > 0)) {
        char text[120];
        std::snprintf(text, sizeof text,
                      "a parametric curve has the gamma %.4g, where only a gamma above 0 "
                      "means a curve",
                      p[0]);
        *reason = text;
        return false;
    }
    *length = 12 + 4 * static_cast<uint64_t>(count);
    std::vector<uint16_t> samples(kSampledCurveEntries);
    for (uint32_t i = 0; i < kSampledCurveEntries; ++i) {
        const double y = Parametric(function, p, i / double(kSampledCurveEntries - 1));
        samples[i] = ToSample(std::isfinite(y) ? y : 0.0);
    }
    *curve = ToneCurve(std::move(samples), 0xFFFF);
    return true;
}

bool ParseCurveElement(std::span<const uint8_t> tag, uint64_t offset, ToneCurve* curve,
                       uint64_t* size, std::string* reason) {
    uint32_t type = 0;
    if (!LoadBe32(tag, offset, &type)) {
        *reason = "a curve lies outside its tag";
        return false;
    }
    const CurveHandler* handler = FindHandler<CurveHandler>(type);
    if (handler == nullptr) {
        *reason = "a curve is neither 'curv' nor 'para'";
        return false;
    }
    uint64_t length = 0;
    // The handler's length leaves out padding; it is rounded up afterwards so the caller can step
    // to the next element. Three table entries take 12 + 6 = 18 bytes, reported as 20.
    if (!handler->read(tag, offset, curve, &length, reason)) {
        return false;
    }
    *size = (length + 3) / 4 * 4;
    return true;
}

}  // namespace vellicor
