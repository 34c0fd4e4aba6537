// Lab-to-device tables (B2A): the three types read with three inputs and four outputs, the
// lutBtoA layout with its curves on the other side of the colour table, the refusals that guard
// its offsets, and the colour table written in place.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/ProfileGenerator.h"
#include "fixtures/ProfileTestSupport.h"
#include "icc/ByteOrder.h"
#include "icc/LutTag.h"
#include "icc/TagTypes.h"

namespace vellicor {
namespace {

using fixtures::GenerateProfile;
using fixtures::GeneratorOptions;
using fixtures::TableType;
using fixtures::TagOf;

constexpr uint32_t kA2B0 = IccSignature("A2B0");
constexpr uint32_t kB2A0 = IccSignature("B2A0");
constexpr uint32_t kB2A1 = IccSignature("B2A1");

GeneratorOptions WithB2A(TableType type, int grid) {
    GeneratorOptions o;
    o.tableType = type;
    o.gridPoints = 3;
    o.b2aGridPoints = grid;
    return o;
}

std::vector<uint8_t> Be32(uint32_t value) {
    std::vector<uint8_t> bytes(4);
    StoreBe32(bytes, 0, value);
    return bytes;
}

TEST(B2ATagTest, EveryTypeReadsAsLabToCmyk) {
    struct Case {
        TableType type;
        uint32_t signature;
        int32_t precision;
    };
    const Case cases[] = {
        {TableType::kLut8, kLut8Type, 1},
        {TableType::kLut16, kLut16Type, 2},
        {TableType::kLutAtoB, kLutBtoAType, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TableTypeName(c.signature));
        const std::vector<uint8_t> tag = TagOf(WithB2A(c.type, 5), kB2A1);
        LutTag table;
        std::string reason;
        ASSERT_TRUE(ParseLutTag(tag, kB2A1, &table, &reason)) << reason;
        EXPECT_EQ(table.type, c.signature);
        EXPECT_EQ(table.inputChannels, 3);
        EXPECT_EQ(table.outputChannels, 4);
        EXPECT_EQ(table.gridPoints, 5);
        EXPECT_EQ(table.clutPrecision, c.precision);
        EXPECT_EQ(table.clutBytes, 125u * 4 * static_cast<uint64_t>(c.precision));
        for (const ToneCurve& curve : table.outputCurves) {
            EXPECT_TRUE(curve.IsIdentity());
        }
        // The first node is L* 0, a* and b* -128: the darkest the model's black makes, with
        // K at its rule's 0.9; the last colour is the first of the four inks.
        const std::span<const uint8_t> clut =
            std::span<const uint8_t>(tag).subspan(table.clutOffset, table.clutBytes);
        const double codeMax = c.precision == 1 ? 255.0 : 65535.0;
        EXPECT_NEAR(LoadClutCode(clut, 3, c.precision) / codeMax, 0.9, 1.0 / 255);
        // A Lab-to-CMYK table is no table of an A2B tag, and the other way round.
        EXPECT_FALSE(ParseLutTag(tag, kA2B0, &table, &reason));
        if (c.signature != kLutBtoAType) {
            EXPECT_NE(reason.find("not CMYK to Lab"), std::string::npos) << reason;
        }
    }
    const std::vector<uint8_t> atob = TagOf(WithB2A(TableType::kLutAtoB, 3), kA2B0);
    LutTag table;
    std::string reason;
    EXPECT_FALSE(ParseLutTag(atob, kB2A0, &table, &reason));
    EXPECT_EQ(reason, "its type 'lutAtoB' is not one of lut8, lut16 or lutBtoA");
    const std::vector<uint8_t> btoa = TagOf(WithB2A(TableType::kLutAtoB, 3), kB2A0);
    EXPECT_FALSE(ParseLutTag(btoa, kA2B0, &table, &reason));
    EXPECT_EQ(reason, "its type 'lutBtoA' is not one of lut8, lut16 or lutAtoB");
}

TEST(B2ATagTest, MalformedTablesAreRefusedWithTheirReason) {
    const std::vector<uint8_t> lut8 = TagOf(WithB2A(TableType::kLut8, 3), kB2A0);
    const std::vector<uint8_t> lut16 = TagOf(WithB2A(TableType::kLut16, 3), kB2A0);
    const std::vector<uint8_t> btoa = TagOf(WithB2A(TableType::kLutAtoB, 3), kB2A0);
    uint32_t clutAt = 0;
    uint32_t aCurvesAt = 0;
    ASSERT_TRUE(LoadBe32(btoa, 24, &clutAt));
    ASSERT_TRUE(LoadBe32(btoa, 28, &aCurvesAt));
    struct Case {
        const char* name;
        const std::vector<uint8_t>& base;
        size_t at;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"lut8 with four inputs", lut8, 8, {4}, "4 inputs and 4 outputs, not Lab to CMYK"},
        {"lut8 grid past the tag", lut8, 10, {9}, "runs past the end of the tag"},
        {"lut16 three outputs", lut16, 9, {3}, "3 inputs and 3 outputs"},
        {"lut16 grid past the tag", lut16, 10, {12}, "runs past the end of the tag"},
        {"lutBtoA grid unequal", btoa, clutAt + 2, {4}, "points per input (3, 3, 4)"},
        {"lutBtoA 3-byte codes", btoa, clutAt + 16, {3}, "precision of 3 bytes"},
        {"lutBtoA without B curves", btoa, 12, {0, 0, 0, 0}, "no B curves"},
        {"lutBtoA matrix past the tag", btoa, 16, {0x7F, 0, 0, 0}, "matrix lies outside"},
        {"lutBtoA A curve of no type", btoa, 28, Be32(clutAt), "A curves are unreadable"},
        {"lutBtoA B curves on the A curves", btoa, 12, Be32(aCurvesAt),
         "B curves and its A curves overlap"},
        {"lutBtoA colour table in the header", btoa, 24, Be32(4), "colour table offset 4"},
        {"lutBtoA colour table past the tag", btoa, 24,
         Be32(static_cast<uint32_t>(btoa.size() - 8)), "colour table lies outside the tag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> tag = c.base;
        std::copy(c.bytes.begin(), c.bytes.end(), tag.begin() + static_cast<long>(c.at));
        LutTag table;
        std::string reason;
        EXPECT_FALSE(ParseLutTag(tag, kB2A0, &table, &reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
    // Cut inside the offsets, and one byte short of the A curves' end.
    for (const size_t size : {size_t{20}, btoa.size() - 1}) {
        LutTag table;
        std::string reason;
        EXPECT_FALSE(
            ParseLutTag(std::span<const uint8_t>(btoa).first(size), kB2A0, &table, &reason));
        EXPECT_FALSE(reason.empty());
    }
}

TEST(B2ATagTest, AColourTableIsWrittenInPlace) {
    for (const TableType type : {TableType::kLut8, TableType::kLut16, TableType::kLutAtoB}) {
        SCOPED_TRACE(static_cast<int>(type));
        IccProfile profile;
        ASSERT_EQ(IccParseProfile(GenerateProfile(WithB2A(type, 3)), &profile), kOk);
        const std::span<const uint8_t> data = IccTagData(profile, kB2A1);
        const std::vector<uint8_t> before(data.begin(), data.end());
        LutTag table;
        std::string reason;
        ASSERT_TRUE(ParseLutTag(before, kB2A1, &table, &reason)) << reason;
        std::vector<uint8_t> clut(
            before.begin() + static_cast<long>(table.clutOffset),
            before.begin() + static_cast<long>(table.clutOffset + table.clutBytes));
        const size_t last = table.clutBytes / static_cast<size_t>(table.clutPrecision) - 1;
        StoreClutCode(clut, last, table.clutPrecision, 0x5A);
        ASSERT_EQ(WriteLutColourTable(&profile, kB2A1, table, clut), kOk);
        const std::span<const uint8_t> after = IccTagData(profile, kB2A1);
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(LoadClutCode(after.subspan(table.clutOffset), last, table.clutPrecision), 0x5Au);
        // Everything outside the colour table is as it was: the curves after it too.
        EXPECT_TRUE(std::equal(after.begin(), after.begin() + static_cast<long>(table.clutOffset),
                               before.begin()));
        const size_t end = table.clutOffset + table.clutBytes;
        EXPECT_TRUE(std::equal(after.begin() + static_cast<long>(end), after.end(),
                               before.begin() + static_cast<long>(end)));
    }
}

}  // namespace
}  // namespace vellicor
