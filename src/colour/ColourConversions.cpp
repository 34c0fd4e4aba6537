/*
 * Converts colours between XYZ, L*a*b* and clamped display values, and supplies rounding helpers.
 * LabToScreenColour runs the longest path: LabToXyz, then XyzToScreenColour, which calls
 * XyzToDisplayRgb and truncates each channel. No state is kept between calls. Arithmetic is done
 * in double but rounded to float at the stored steps, so merging steps can change the last digits.
 */
#include "colour/ColourConversions.h"

#include <cmath>
#include <limits>

namespace vellicor {
namespace {

constexpr double kKnee = 0.008856;
constexpr double kSlope = 7.787;
constexpr double kOffset = 0.13793103448275862;
constexpr double kKappa = 903.29;
constexpr double kThird = 0.3333333333333333;
constexpr double kInverseGamma = 0.45454545454545453;

// Above the knee this is a cube root, below it a straight line; both give about 0.2069 at
// 0.008856, so the curve does not jump there. Negative ratios take the line, where pow would give
// NaN.
float LabF(float q) {
    if (q > kKnee) {
        return static_cast<float>(std::pow(static_cast<double>(q), kThird));
    }
    return static_cast<float>(kSlope * q + kOffset);
}

float DisplayComponent(double linear) {
    const float v = static_cast<float>(linear);
    // The test is negated because NaN fails every comparison; v < 0 would let it through to pow.
    if (!(v >= 0.0f)) {
        return 0.0f;  // negative, or no number: still a paintable colour
    }
    const float out = static_cast<float>(std::pow(static_cast<double>(v), kInverseGamma));
    return out > 1.0f ? 1.0f : out;
}

}  // namespace

void XyzToLab(float x, float y, float z, float* outL, float* outA, float* outB, float xn, float yn,
              float zn) {
    const float xr = static_cast<float>(static_cast<double>(x) / xn);
    const float yr = static_cast<float>(static_cast<double>(y) / yn);
    const float zr = static_cast<float>(static_cast<double>(z) / zn);
    const float fx = LabF(xr);
    const float fy = LabF(yr);
    const float fz = LabF(zr);
    if (yr > kKnee) {
        *outL = static_cast<float>(116.0 * fy - 16.0);
    } else {
        *outL = static_cast<float>(kKappa * yr);
    }
    *outA = static_cast<float>(500.0 * (static_cast<double>(fx) - fy));
    *outB = static_cast<float>(200.0 * (static_cast<double>(fy) - fz));
}

void LabToXyz(float l, float a, float b, float* outX, float* outY, float* outZ, float xn, float yn,
              float zn) {
    const double fkn = std::pow(kKnee, kThird);
    float fy = static_cast<float>((static_cast<double>(l) + 16.0) / 116.0);
    if (fy > fkn) {
        *outY = static_cast<float>(static_cast<double>(fy) * fy * fy * yn);
    } else {
        // In the dark range L* is proportional to Y, and fy is rebuilt from that ratio before a*
        // and b* are applied. For L* 5, fy starts at 21/116 = 0.181, below 0.2069, and yr becomes
        // 0.00554.
        const float yr = static_cast<float>(l / kKappa);
        *outY = static_cast<float>(static_cast<double>(yr) * yn);
        fy = static_cast<float>(kSlope * yr + kOffset);
    }
    const float fx = static_cast<float>(a / 500.0 + fy);
    const float fz = static_cast<float>(fy - b / 200.0);
    auto inverse = [fkn](float f, float n) {
        if (f > fkn) {
            return static_cast<float>(static_cast<double>(f) * f * f * n);
        }
        return static_cast<float>((f - kOffset) / kSlope * n);
    };
    *outX = inverse(fx, xn);
    *outZ = inverse(fz, zn);
}

void XyzToDisplayRgb(float x, float y, float z, float* outR, float* outG, float* outB) {
    const double dx = x;
    const double dy = y;
    const double dz = z;
    *outR = DisplayComponent(3.241 * dx - 1.5374 * dy - 0.4986 * dz);
    *outG = DisplayComponent(-0.9692 * dx + 1.876 * dy + 0.0416 * dz);
    *outB = DisplayComponent(0.0556 * dx - 0.204 * dy + 1.057 * dz);
}

void PolarToAb(float radius, float angle, float* outA, float* outB) {
    *outA = static_cast<float>(radius * std::cos(static_cast<double>(angle)));
    *outB = static_cast<float>(radius * std::sin(static_cast<double>(angle)));
}

int32_t TruncToInt32(double x) {
    if (std::isnan(x)) {
        return 0;
    }
    // Both limits are tested before the cast, since converting an out-of-range double to int32_t
    // is undefined.
    if (x >= 2147483647.0) {
        return std::numeric_limits<int32_t>::max();
    }
    if (x <= -2147483648.0) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(x);
}

int32_t RoundHalfAway(double x) {
    if (std::isnan(x)) {
        return 0;
    }
    const double t = std::trunc(x);
    // The first decimal digit with the sign of x: 2.5 gives 5 and rounds to 3, -2.5 gives -5 and
    // rounds to -3, 2.49 gives 4 and stays 2.
    const double d = std::fmod(std::trunc(10.0 * x), 10.0);
    double result = t;
    if (d >= 5.0) {
        result = t + 1.0;
    } else if (d <= -5.0) {
        result = t - 1.0;
    }
    return TruncToInt32(result);
}

double ThousandthsMagnitude(double x) {
    // The 1 is added even to exact thousandths: 0 gives 0.001 and -0.5 gives 0.501.
    return (std::fabs(std::trunc(1000.0 * x)) + 1.0) / 1000.0;
}

Rgb8 LabToScreenColour(float l, float a, float b) {
    float x = 0, y = 0, z = 0;
    LabToXyz(l, a, b, &x, &y, &z, kWhiteX, kWhiteY, kWhiteZ);
    return XyzToScreenColour(x, y, z);
}

Rgb8 XyzToScreenColour(float x, float y, float z) {
    float r = 0, g = 0, b = 0;
    XyzToDisplayRgb(x, y, z, &r, &g, &b);
    // Only a component of exactly 1 reaches 255; 0.999 gives 254.745 and so 254.
    return Rgb8{TruncToInt32(255.0 * r), TruncToInt32(255.0 * g), TruncToInt32(255.0 * b)};
}

}  // namespace vellicor
