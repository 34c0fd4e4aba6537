#pragma once
// The encodings of L*a*b* in device-to-Lab tables, between the values the engine stores for a
// node (node units, times 256 for 16-bit tables) and the connection space's normalised [0, 1].

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vellicor {

// lut8 tables use 8 bits, lut16 tables the legacy 16-bit encoding (L* 100 at 0xFF00, a* 0 at
// 0x8000), lutAtoB tables the version 4 one (L* 100 at 0xFFFF, a* 0 at 0x8080).
enum class LabEncoding { kEightBit, kLegacy16, kVersion4 };

inline double LabValueToNormalised(LabEncoding encoding, int32_t value) {
    switch (encoding) {
        case LabEncoding::kEightBit:
            return value / 255.0;
        case LabEncoding::kLegacy16:
            return value / 65535.0;
        default:
            // Version 4 puts L* 100 at 0xFFFF where the stored values keep it at 0xFF00.
            return value * (257.0 / 256.0) / 65535.0;
    }
}

// The nearest stored value; y outside [0, 1] gives the nearer end.
inline int32_t LabValueFromNormalised(LabEncoding encoding, double y) {
    const double v = std::clamp(y, 0.0, 1.0);
    switch (encoding) {
        case LabEncoding::kEightBit:
            return static_cast<int32_t>(std::lround(v * 255.0));
        case LabEncoding::kLegacy16:
            return static_cast<int32_t>(std::lround(v * 65535.0));
        default:
            return static_cast<int32_t>(std::lround(v * 65535.0 * (256.0 / 257.0)));
    }
}

// The connection space's own conversions between XYZ (relative to its D50 white, Y of the
// white 1) and L*a*b*, as colour systems apply them to XYZ tables.
inline constexpr double kPcsWhiteX = 0.9642;
inline constexpr double kPcsWhiteY = 1.0;
inline constexpr double kPcsWhiteZ = 0.8249;

inline double PcsLabF(double t) {
    constexpr double kEpsilon = 216.0 / 24389.0;
    constexpr double kKappa = 24389.0 / 27.0;
    return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
}

inline double PcsLabFInverse(double f) {
    constexpr double kKappa = 24389.0 / 27.0;
    return f > 6.0 / 29.0 ? f * f * f : (116.0 * f - 16.0) / kKappa;
}

inline void PcsXyzToLab(const double xyz[3], double lab[3]) {
    const double fx = PcsLabF(xyz[0] / kPcsWhiteX);
    const double fy = PcsLabF(xyz[1] / kPcsWhiteY);
    const double fz = PcsLabF(xyz[2] / kPcsWhiteZ);
    lab[0] = 116.0 * fy - 16.0;
    lab[1] = 500.0 * (fx - fy);
    lab[2] = 200.0 * (fy - fz);
}

inline void PcsLabToXyz(const double lab[3], double xyz[3]) {
    const double fy = (lab[0] + 16.0) / 116.0;
    xyz[0] = kPcsWhiteX * PcsLabFInverse(fy + lab[1] / 500.0);
    xyz[1] = kPcsWhiteY * PcsLabFInverse(fy);
    xyz[2] = kPcsWhiteZ * PcsLabFInverse(fy - lab[2] / 200.0);
}

// 16-bit XYZ tables hold each component as u1Fixed15: 1.0 at 0x8000, so the normalised code
// range [0, 1] spans 0 .. 65535 / 32768.
inline constexpr double kXyzPerNormalised = 65535.0 / 32768.0;

}  // namespace vellicor
