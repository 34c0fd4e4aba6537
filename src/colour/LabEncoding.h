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

}  // namespace vellicor
