// The node codec of separable tables against the definition it tabulates: every code decodes to
// the curve's value rounded to a stored value, every stored value encodes to a code no neighbour
// of which decodes nearer, and the tolerance is one more than the larger step to a neighbour.
// The cases mix curves the codec may treat as "value is code" (exact identities) with curves it
// must tabulate (a unit off the line, rounded samples, a gamma, and lutAtoB, whose encoding
// scales codes and values apart), one per channel, so a curve taken for an identity it is not
// shows as a wrong value.

#include "work/NodeCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "icc/TagTypes.h"
#include "work/TableEvaluator.h"

namespace vellicor {
namespace {

ToneCurve Line(size_t entries, uint32_t top) {
    std::vector<uint16_t> samples(entries);
    for (size_t i = 0; i < entries; ++i) {
        samples[i] =
            static_cast<uint16_t>(std::lround(static_cast<double>(i) * top / (entries - 1)));
    }
    return ToneCurve(std::move(samples), top);
}

ToneCurve OffByOne(size_t entries, uint32_t top) {
    std::vector<uint16_t> samples = Line(entries, top).Samples();
    samples[entries / 2] += 1;  // still an identity within rounding
    return ToneCurve(std::move(samples), top);
}

ToneCurve Gamma(size_t entries, uint32_t top) {
    std::vector<uint16_t> samples(entries);
    for (size_t i = 0; i < entries; ++i) {
        samples[i] = static_cast<uint16_t>(
            std::lround(std::pow(static_cast<double>(i) / (entries - 1), 1.8) * top));
    }
    return ToneCurve(std::move(samples), top);
}

struct Case {
    std::string name;
    uint32_t type;
    std::array<ToneCurve, 3> curves;
};

std::vector<Case> Cases() {
    return {
        {"lut8 default identities", kLut8Type, {ToneCurve(), ToneCurve(), ToneCurve()}},
        {"lut8 256-entry identity, off by one, gamma",
         kLut8Type,
         {Line(256, 255), OffByOne(256, 255), Gamma(256, 255)}},
        {"lut16 default identities", kLut16Type, {ToneCurve(), ToneCurve(), ToneCurve()}},
        {"lut16 256-entry identity, 4096-entry rounded line, off by one",
         kLut16Type,
         {Line(256, 65535), Line(4096, 65535), OffByOne(256, 65535)}},
        {"lut16 gamma, 1024-entry rounded line, default identity",
         kLut16Type,
         {Gamma(1024, 65535), Line(1024, 65535), ToneCurve()}},
        {"lutAtoB identities", kLutAtoBType, {ToneCurve(), Line(256, 65535), ToneCurve()}},
    };
}

TEST(NodeCodecTest, SeparableCodecMatchesTheCurvesForEveryCodeAndValue) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        LutTag table;
        table.type = c.type;
        table.clutPrecision = c.type == kLut8Type ? 1 : 2;
        for (size_t ch = 0; ch < 3; ++ch) {
            table.outputCurves[ch] = c.curves[ch];
        }
        NodeCodec codec(table);
        ASSERT_TRUE(codec.Separable());
        const uint32_t codeMax = codec.CodeMax();
        const int32_t top = codec.ValueBytes() == 2 ? 0xFFFF : 0xFF;
        const LabEncoding encoding = LabEncodingOf(c.type);

        // Decoding, each channel against its own curve.
        std::array<std::vector<int32_t>, 3> expected;
        for (size_t ch = 0; ch < 3; ++ch) {
            expected[ch].resize(size_t{codeMax} + 1);
            for (uint32_t code = 0; code <= codeMax; ++code) {
                const double y = c.type == kLutAtoBType
                                     ? c.curves[ch].Evaluate(static_cast<double>(code) / codeMax)
                                     : c.curves[ch].EvaluateCode(code, codeMax);
                expected[ch][code] = LabValueFromNormalised(encoding, y);
            }
        }
        size_t wrong = 0;
        for (uint32_t code = 0; code <= codeMax; ++code) {
            std::array<int32_t, 3> values{};
            codec.Decode({code, code, code}, &values);
            for (size_t ch = 0; ch < 3; ++ch) {
                wrong += values[ch] != expected[ch][code];
            }
            const std::array<int32_t, 3> tolerance = codec.Tolerance({code, code, code});
            for (size_t ch = 0; ch < 3; ++ch) {
                int32_t step = 0;
                if (code > 0) {
                    step = std::abs(expected[ch][code - 1] - expected[ch][code]);
                }
                if (code < codeMax) {
                    step = std::max(step, std::abs(expected[ch][code + 1] - expected[ch][code]));
                }
                wrong += tolerance[ch] != step + 1;
            }
        }
        EXPECT_EQ(wrong, 0u) << "codes decoded or tolerated wrongly";

        // Encoding: the nearest code, tabulated or not.
        for (const bool prepared : {false, true}) {
            SCOPED_TRACE(prepared ? "prepared" : "unprepared");
            if (prepared) {
                codec.PrepareEncoding();
            }
            size_t farther = 0;
            for (int32_t v = 0; v <= top; v += prepared ? 1 : 97) {
                std::array<uint32_t, 3> codes{};
                codec.Encode({v, v, v}, &codes);
                for (size_t ch = 0; ch < 3; ++ch) {
                    const uint32_t code = codes[ch];
                    ASSERT_LE(code, codeMax);
                    const int32_t miss = std::abs(expected[ch][code] - v);
                    if ((code > 0 && std::abs(expected[ch][code - 1] - v) < miss) ||
                        (code < codeMax && std::abs(expected[ch][code + 1] - v) < miss)) {
                        ++farther;
                    }
                }
            }
            EXPECT_EQ(farther, 0u) << "values encoded to a code whose neighbour lies nearer";
        }
        for (size_t ch = 0; ch < 3; ++ch) {
            EXPECT_EQ(codec.ValueMin()[ch],
                      *std::min_element(expected[ch].begin(), expected[ch].end()));
        }
    }
}

}  // namespace
}  // namespace vellicor
