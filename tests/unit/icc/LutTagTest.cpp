// The table tag types read as layouts: where each type keeps its colour table and curves, what a
// malformed header is refused with, and a colour table written back in place.

#include "icc/LutTag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures/ProfileGenerator.h"
#include "fixtures/ProfileTestSupport.h"
#include "icc/ByteOrder.h"
#include "icc/TagTypes.h"

namespace vellicor {
namespace {

using fixtures::GenerateProfile;
using fixtures::GeneratorOptions;
using fixtures::PrinterModelNode;
using fixtures::TableType;
using fixtures::TagOf;

constexpr uint32_t kA2B0 = IccSignature("A2B0");
constexpr uint32_t kA2B1 = IccSignature("A2B1");

GeneratorOptions Options(TableType type, int grid) {
    GeneratorOptions o;
    o.tableType = type;
    o.gridPoints = grid;
    return o;
}

std::vector<uint8_t> Be32(uint32_t value) {
    std::vector<uint8_t> bytes(4);
    StoreBe32(bytes, 0, value);
    return bytes;
}

TEST(LutTagTest, EveryTableTypeFindsItsColourTable) {
    // With identity curves every type holds the lut8 colours: 8-bit codes, times 256 in the
    // legacy 16-bit encoding, times 257 in the version 4 one.
    struct Case {
        const char* name;
        GeneratorOptions options;
        uint32_t type;
        int32_t precision;
        uint32_t scale;
    };
    GeneratorOptions atob8 = Options(TableType::kLutAtoB, 5);
    atob8.clutPrecision = 1;
    const Case cases[] = {
        {"lut8", Options(TableType::kLut8, 5), kLut8Type, 1, 1},
        {"lut16", Options(TableType::kLut16, 5), kLut16Type, 2, 256},
        {"lutAtoB", Options(TableType::kLutAtoB, 5), kLutAtoBType, 2, 257},
        {"lutAtoB 8-bit", atob8, kLutAtoBType, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> tag = TagOf(c.options, kA2B1);
        LutTag table;
        std::string reason;
        ASSERT_TRUE(ParseLutTag(tag, kA2B1, &table, &reason)) << reason;
        EXPECT_EQ(table.type, c.type);
        EXPECT_EQ(table.inputChannels, 4);
        EXPECT_EQ(table.outputChannels, 3);
        EXPECT_EQ(table.gridPoints, 5);
        EXPECT_EQ(table.clutPrecision, c.precision);
        ASSERT_EQ(table.clutBytes, 625u * 3 * static_cast<uint64_t>(c.precision));
        const std::span<const uint8_t> clut =
            std::span<const uint8_t>(tag).subspan(table.clutOffset, table.clutBytes);
        size_t index = 0;
        for (int cyan = 0; cyan < 5; ++cyan) {
            for (int magenta = 0; magenta < 5; ++magenta) {
                for (int yellow = 0; yellow < 5; ++yellow) {
                    for (int black = 0; black < 5; ++black) {
                        const auto node = PrinterModelNode(cyan / 4.0, magenta / 4.0, yellow / 4.0,
                                                           black / 4.0, 1);
                        for (const uint8_t value : node) {
                            ASSERT_EQ(LoadClutCode(clut, index++, c.precision), value * c.scale)
                                << index;
                        }
                    }
                }
            }
        }
        for (const ToneCurve& curve : table.inputCurves) {
            EXPECT_TRUE(curve.IsIdentity());
        }
        for (const ToneCurve& curve : table.outputCurves) {
            EXPECT_TRUE(curve.IsIdentity());
        }
        EXPECT_FALSE(table.hasMCurves);
        EXPECT_FALSE(table.hasMatrix);
    }
}

TEST(LutTagTest, ShapedCurvesAndTheMatrixAreRead) {
    GeneratorOptions lut16 = Options(TableType::kLut16, 3);
    lut16.shapedInputCurves = true;
    LutTag table;
    std::string reason;
    ASSERT_TRUE(ParseLutTag(TagOf(lut16, kA2B0), kA2B0, &table, &reason)) << reason;
    EXPECT_EQ(table.inputCurves[3].Samples().size(), 256u);
    EXPECT_FALSE(table.inputCurves[3].IsIdentity());
    EXPECT_TRUE(table.outputCurves[2].IsIdentity());

    GeneratorOptions atob = Options(TableType::kLutAtoB, 3);
    atob.shapedOutputCurves = true;
    atob.mCurvesAndMatrix = true;
    ASSERT_TRUE(ParseLutTag(TagOf(atob, kA2B0), kA2B0, &table, &reason)) << reason;
    EXPECT_TRUE(table.hasMCurves);
    EXPECT_TRUE(table.hasMatrix);
    EXPECT_FALSE(table.mCurves[0].IsIdentity());
    EXPECT_FALSE(table.outputCurves[1].IsIdentity());
    EXPECT_EQ(table.matrix[0], 1.0);
    EXPECT_EQ(table.matrix[4], 58982 / 65536.0);
    EXPECT_EQ(table.matrix[11], 1638 / 65536.0);
}

TEST(LutTagTest, MalformedHeadersAreRefusedWithTheirReason) {
    const std::vector<uint8_t> lut8 = TagOf(Options(TableType::kLut8, 3), kA2B0);
    const std::vector<uint8_t> lut16 = TagOf(Options(TableType::kLut16, 3), kA2B0);
    const std::vector<uint8_t> atob = TagOf(Options(TableType::kLutAtoB, 3), kA2B0);
    uint32_t clutAt = 0;
    uint32_t aCurvesAt = 0;
    ASSERT_TRUE(LoadBe32(atob, 24, &clutAt));
    ASSERT_TRUE(LoadBe32(atob, 28, &aCurvesAt));
    // Four identity curves standing in the first codes of the colour table: readable as curves
    // until the colour table is written.
    std::vector<uint8_t> curvesInClut = atob;
    for (size_t i = 0; i < 4; ++i) {
        const std::vector<uint8_t> identity = {'c', 'u', 'r', 'v', 0, 0, 0, 0, 0, 0, 0, 0};
        std::copy(identity.begin(), identity.end(),
                  curvesInClut.begin() + static_cast<long>(clutAt + 20 + 12 * i));
    }
    struct Case {
        const char* name;
        const std::vector<uint8_t>& base;
        size_t at;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"four outputs", lut8, 9, {4}, "4 outputs"},
        {"one grid point", lut8, 10, {1}, "its grid has 1 points"},
        {"lut16 curves of one entry", lut16, 48, {0, 1}, "1 and 2 entries, not 2 to 4096"},
        {"lut16 curves of 4097 entries", lut16, 50, {0x10, 0x01}, "not 2 to 4096"},
        {"lut16 grid past the tag", lut16, 10, {40}, "runs past the end of the tag"},
        {"lutAtoB grid unequal", atob, clutAt + 2, {4}, "different numbers of points"},
        {"lutAtoB 3-byte codes", atob, clutAt + 16, {3}, "precision of 3 bytes"},
        {"lutAtoB matrix past the tag", atob, 16, {0x7F, 0, 0, 0}, "matrix lies outside"},
        {"lutAtoB without B curves", atob, 12, {0, 0, 0, 0}, "no B curves"},
        {"lutAtoB A curve of no type", atob, 28, Be32(clutAt), "A curves are unreadable"},
        {"lutAtoB A curves inside the colour table", curvesInClut, 28, Be32(clutAt + 20),
         "colour table and its A curves overlap"},
        {"lutAtoB M curves inside the colour table", curvesInClut, 20, Be32(clutAt + 20),
         "colour table and its M curves overlap"},
        {"lutAtoB matrix inside the colour table", atob, 16, Be32(clutAt + 20),
         "colour table and its matrix overlap"},
        {"lutAtoB B curves on the A curves", atob, 12, Be32(aCurvesAt),
         "B curves and its A curves overlap"},
        {"lutAtoB colour table in the header", atob, 24, Be32(8), "colour table offset 8"},
        {"lutAtoB colour table past the tag", atob, 24,
         Be32(static_cast<uint32_t>(atob.size() + 4)), "colour table lies outside the tag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> tag = c.base;
        std::copy(c.bytes.begin(), c.bytes.end(), tag.begin() + static_cast<long>(c.at));
        LutTag table;
        std::string reason;
        EXPECT_FALSE(ParseLutTag(tag, kA2B0, &table, &reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
    // Cut inside the header, and inside the colour table.
    for (const size_t size : {size_t{11}, lut8.size() - 800}) {
        LutTag table;
        std::string reason;
        EXPECT_FALSE(
            ParseLutTag(std::span<const uint8_t>(lut8).first(size), kA2B0, &table, &reason));
        EXPECT_FALSE(reason.empty());
    }
}

TEST(LutTagTest, ATagHoldsOnlyTheTypesItMayHold) {
    // A table in a tag that holds text, and a curve standing where a table should.
    LutTag table;
    std::string reason;
    EXPECT_FALSE(ParseLutTag(TagOf(Options(TableType::kLut8, 3), kA2B0), IccSignature("desc"),
                             &table, &reason));
    EXPECT_EQ(reason, "its type 'lut8' is not one of desc or mluc");
    const std::vector<uint8_t> curve = {'c', 'u', 'r', 'v', 0, 0, 0, 0, 4, 3, 3, 0};
    EXPECT_FALSE(ParseLutTag(curve, kA2B0, &table, &reason));
    EXPECT_EQ(reason, "its type 'curv' is not one of lut8, lut16 or lutAtoB");
    const std::vector<uint8_t> unknown = {1, 'B', 'A', ' ', 0, 0, 0, 0, 4, 3, 3, 0};
    EXPECT_FALSE(ParseLutTag(unknown, kA2B0, &table, &reason));
    EXPECT_EQ(reason, "its type '?BA ' is not one of lut8, lut16 or lutAtoB");
}

TEST(LutTagTest, AColourTableIsWrittenInPlaceAndNothingElse) {
    for (const TableType type : {TableType::kLut8, TableType::kLut16, TableType::kLutAtoB}) {
        SCOPED_TRACE(static_cast<int>(type));
        IccProfile profile;
        ASSERT_EQ(IccParseProfile(GenerateProfile(Options(type, 3)), &profile), kOk);
        const std::span<const uint8_t> data = IccTagData(profile, kA2B1);
        const std::vector<uint8_t> before(data.begin(), data.end());
        LutTag table;
        std::string reason;
        ASSERT_TRUE(ParseLutTag(before, kA2B1, &table, &reason)) << reason;
        std::vector<uint8_t> clut(
            before.begin() + static_cast<long>(table.clutOffset),
            before.begin() + static_cast<long>(table.clutOffset + table.clutBytes));
        StoreClutCode(clut, 7, table.clutPrecision, 0xA5);
        ASSERT_EQ(WriteLutColourTable(&profile, kA2B1, table, clut), kOk);
        const std::span<const uint8_t> written = IccTagData(profile, kA2B1);
        const std::vector<uint8_t> after(written.begin(), written.end());
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(LoadClutCode(std::span<const uint8_t>(after).subspan(table.clutOffset), 7,
                               table.clutPrecision),
                  0xA5u);
        size_t changed = 0;
        for (size_t i = 0; i < before.size(); ++i) {
            changed += before[i] != after[i] ? 1 : 0;
        }
        EXPECT_GE(changed, 1u);
        EXPECT_LE(changed, static_cast<size_t>(table.clutPrecision));

        // A table larger than the room after its offset, or a layout that is no table.
        const std::vector<uint8_t> tooLong(before.size() - table.clutOffset + 1, 0);
        EXPECT_NE(WriteLutColourTable(&profile, kA2B1, table, tooLong), kOk);
        LutTag notATable = table;
        notATable.type = kCurveType;
        EXPECT_NE(WriteLutColourTable(&profile, kA2B1, notATable, clut), kOk);
        const std::span<const uint8_t> kept = IccTagData(profile, kA2B1);
        EXPECT_TRUE(std::equal(kept.begin(), kept.end(), after.begin(), after.end()));
    }
}

}  // namespace
}  // namespace vellicor
