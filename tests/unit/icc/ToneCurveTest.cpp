/*
 * Checks tone curves in two layers: curves built straight from sample tables, then curve elements
 * parsed from raw profile bytes. The first group evaluates, inverts and classifies the curves. The
 * second feeds hand-written bytes to ParseCurveElement, which hands back a curve, the size it
 * takes up and, on failure, a reason. The tests share no state, so they can run in any order.
 */
#include "icc/ToneCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "icc/CurveTag.h"

namespace vellicor {
namespace {

TEST(ToneCurveTest, ALut8TableGivesExactlyItsEntries) {
    std::vector<uint16_t> samples(256);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<uint16_t>(std::lround(255 * std::pow(i / 255.0, 0.7)));
    }
    const ToneCurve curve(samples, 255);
    for (uint32_t code = 0; code < 256; ++code) {
        // The comparison has no tolerance: scaling the result back by 255 must give the stored
        // 8-bit entry exactly, so a lookup at a code must not blend in its neighbours.
        EXPECT_EQ(curve.EvaluateCode(code, 255) * 255.0, samples[code]) << code;
    }
    EXPECT_FALSE(curve.IsIdentity());
    EXPECT_TRUE(curve.IsMonotone());
}

TEST(ToneCurveTest, InverseReturnsTheInputOfRisingAndFallingCurves) {
    std::vector<uint16_t> rising(1024), falling(1024);
    for (size_t i = 0; i < rising.size(); ++i) {
        const double x = i / 1023.0;
        rising[i] = static_cast<uint16_t>(std::lround(65535 * std::pow(x, 1.8)));
        falling[i] = static_cast<uint16_t>(65535 - rising[i]);
    }
    for (const auto& samples : {rising, falling}) {
        const ToneCurve curve(samples, 0xFFFF);
        ASSERT_TRUE(curve.IsMonotone());
        for (const double x : {0.05, 0.3, 0.5, 0.77, 0.99}) {
            EXPECT_NEAR(curve.Invert(curve.Evaluate(x)), x, 1e-6) << x;
        }
    }
    // Beyond the curve's range: the nearer end.
    const ToneCurve high(std::vector<uint16_t>{1000, 60000}, 0xFFFF);
    // The table spans 1000/65535 to 60000/65535, about 0.015 to 0.916, so 0.0 lies below the first
    // entry and 1.0 above the last.
    EXPECT_EQ(high.Invert(0.0), 0.0);
    EXPECT_EQ(high.Invert(1.0), 1.0);
}

TEST(ToneCurveTest, CurvesThatCannotBeInvertedAreNotMonotone) {
    // The dip from 40000 to 30000 gives some outputs three inputs, and the flat table below gives
    // one output to all inputs. Neither leaves a single answer for Invert.
    EXPECT_FALSE(ToneCurve(std::vector<uint16_t>{0, 40000, 30000, 65535}, 0xFFFF).IsMonotone());
    EXPECT_FALSE(ToneCurve(std::vector<uint16_t>{500, 500, 500}, 0xFFFF).IsMonotone());
    EXPECT_TRUE(ToneCurve().IsIdentity());
    EXPECT_TRUE(ToneCurve().IsMonotone());
}

TEST(ToneCurveTest, CurveElementsOfEveryKind) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        double at;        // x
        double expected;  // curve at x
        // The size includes padding to four bytes: three entries take 12 + 3 * 2 = 18 bytes and
        // count as 20, although the data ends at 18. The table's x of 0.25 falls halfway between
        // its first two entries, 0 and 0x4000, hence 0.125.
        uint64_t size;
    };
    // 'para' function 0 with gamma 2.0; 'curv' with a gamma of 2.0 (u8Fixed8 0x0200).
    const Case cases[] = {
        {"identity", {'c', 'u', 'r', 'v', 0, 0, 0, 0, 0, 0, 0, 0}, 0.4, 0.4, 12},
        {"gamma", {'c', 'u', 'r', 'v', 0, 0, 0, 0, 0, 0, 0, 1, 2, 0}, 0.5, 0.25, 16},
        {"table",
         {'c', 'u', 'r', 'v', 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0x40, 0, 0xFF, 0xFF},
         0.25,
         0.125,
         20},
        {"parametric", {'p', 'a', 'r', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0}, 0.5, 0.25, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from an unrelated table, so the identity case passes just when the parser really
        // replaces the curve.
        ToneCurve curve(std::vector<uint16_t>{1, 2}, 7);
        uint64_t size = 0;
        std::string reason;
        ASSERT_TRUE(ParseCurveElement(c.bytes, 0, &curve, &size, &reason)) << reason;
        EXPECT_EQ(size, c.size);
        EXPECT_NEAR(curve.Evaluate(c.at), c.expected, 1e-4);
    }
    // A count that runs past the data, a type that is no curve.
    ToneCurve curve;
    uint64_t size = 0;
    std::string reason;
    const std::vector<uint8_t> longCount = {'c', 'u', 'r', 'v', 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_FALSE(ParseCurveElement(longCount, 0, &curve, &size, &reason));
    const std::vector<uint8_t> text = {'t', 'e', 'x', 't', 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(ParseCurveElement(text, 0, &curve, &size, &reason));
    // Offset 10 leaves two bytes, too few for a four-byte type signature.
    EXPECT_FALSE(ParseCurveElement(text, 10, &curve, &size, &reason));
}

// A parametric curve cut short is said to be cut short, not to have an unknown function.
TEST(ToneCurveTest, ParametricCurvesCutShortSaySo) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"cut before the function type",
         {'p', 'a', 'r', 'a', 0, 0, 0, 0, 0},
         "before its function"},
        {"function 4 with one parameter",
         {'p', 'a', 'r', 'a', 0, 0, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0},
         "function type 4 needs 7 parameters"},
        {"function 7", {'p', 'a', 'r', 'a', 0, 0, 0, 0, 0, 7, 0, 0}, "unknown function type 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToneCurve curve;
        uint64_t size = 0;
        std::string reason;
        EXPECT_FALSE(ParseCurveElement(c.bytes, 0, &curve, &size, &reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

}  // namespace
}  // namespace vellicor
