// The three Lab encodings meet the connection space where the ICC encodings put L* 100 and
// a* 0, and every stored value survives the way there and back.

#include <gtest/gtest.h>

#include "colour/LabEncoding.h"

namespace vellicor {
namespace {

TEST(LabEncodingTest, KnownPointsLandOnTheirCodes) {
    struct Case {
        const char* what;
        LabEncoding encoding;
        int32_t value;
        double code;  // normalised value times 65535 (255 for 8 bits)
        double scale;
    };
    const Case cases[] = {
        {"8-bit L* 100", LabEncoding::kEightBit, 255, 255, 255},
        {"8-bit a* 0", LabEncoding::kEightBit, 128, 128, 255},
        {"legacy L* 100", LabEncoding::kLegacy16, 0xFF00, 0xFF00, 65535},
        {"legacy a* 0", LabEncoding::kLegacy16, 0x8000, 0x8000, 65535},
        {"version 4 L* 100", LabEncoding::kVersion4, 0xFF00, 0xFFFF, 65535},
        {"version 4 a* 0", LabEncoding::kVersion4, 0x8000, 0x8080, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(LabValueToNormalised(c.encoding, c.value) * c.scale, c.code, 1e-9);
        EXPECT_EQ(LabValueFromNormalised(c.encoding, c.code / c.scale), c.value);
    }
}

TEST(LabEncodingTest, EveryValueComesBackAndTheEndsHold) {
    for (const LabEncoding encoding :
         {LabEncoding::kEightBit, LabEncoding::kLegacy16, LabEncoding::kVersion4}) {
        const int32_t top = encoding == LabEncoding::kEightBit ? 255 : 0xFF00;
        for (int32_t value = 0; value <= top; ++value) {
            ASSERT_EQ(LabValueFromNormalised(encoding, LabValueToNormalised(encoding, value)),
                      value);
        }
        EXPECT_EQ(LabValueFromNormalised(encoding, -0.5), 0);
        EXPECT_EQ(LabValueFromNormalised(encoding, 1.5), LabValueFromNormalised(encoding, 1.0));
    }
}

}  // namespace
}  // namespace vellicor
