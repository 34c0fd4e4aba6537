// The table of tag types: each row reads and writes its own type, gives its Lab encoding and the
// versions it is written for; and the table-tag lists.

#include "icc/TagTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "icc/ByteOrder.h"

namespace vellicor {
namespace {

TEST(TagTypesTest, TextTypesWriteDataOfTheirOwnType) {
    for (const uint32_t type : {kTextDescriptionType, kMultiLocalizedUnicodeType}) {
        SCOPED_TRACE(TableTypeName(type));
        const std::vector<uint8_t> tag = WriteTextTag(type, "Proof");
        uint32_t written = 0;
        ASSERT_TRUE(LoadBe32(tag, 0, &written));
        EXPECT_EQ(written, type);
        EXPECT_TRUE(TagMayHold(IccSignature("desc"), type));
    }
    // Types that hold no text write nothing.
    EXPECT_TRUE(WriteTextTag(kLut16Type, "Proof").empty());
    EXPECT_TRUE(WriteTextTag(IccSignature("XYZ "), "Proof").empty());
}

TEST(TagTypesTest, NamesOfKnownAndUnknownTypes) {
    EXPECT_EQ(TableTypeName(kLut8Type), "lut8");
    EXPECT_EQ(TableTypeName(kLut16Type), "lut16");
    EXPECT_EQ(TableTypeName(kLutAtoBType), "lutAtoB");
    EXPECT_EQ(TableTypeName(kParametricCurveType), "para");
    EXPECT_EQ(TableTypeName(0x6D42417Fu), "mBA?");
    EXPECT_EQ(TypeNamesFor(IccSignature("A2B2")), "lut8, lut16 or lutAtoB");
    EXPECT_EQ(TypeNamesFor(IccSignature("wtpt")), "");
}

}  // namespace
}  // namespace vellicor

namespace vellicor {
namespace {

TEST(TagTypesTest, EachVersionWritesItsOwnDescriptionType) {
    const uint32_t desc = IccSignature("desc");
    EXPECT_EQ(TypeToWrite(desc, 0x02100000), kTextDescriptionType);
    EXPECT_EQ(TypeToWrite(desc, 0x03400000), kTextDescriptionType);
    EXPECT_EQ(TypeToWrite(desc, 0x04200000), kMultiLocalizedUnicodeType);
    EXPECT_EQ(TypeToWrite(desc, 0x05000000), kMultiLocalizedUnicodeType);
    // Tables are rewritten in their own type, never written new.
    EXPECT_EQ(TypeToWrite(IccSignature("A2B0"), 0x02100000), 0u);
    EXPECT_EQ(TypeToWrite(IccSignature("B2A1"), 0x04200000), 0u);
}

TEST(TagTypesTest, TableRowsGiveTheirLabEncoding) {
    EXPECT_EQ(LabEncodingOfType(kLut8Type), TableLabEncoding::kEightBit);
    EXPECT_EQ(LabEncodingOfType(kLut16Type), TableLabEncoding::kLegacy16);
    EXPECT_EQ(LabEncodingOfType(kLutAtoBType), TableLabEncoding::kVersion4);
    EXPECT_EQ(LabEncodingOfType(kLutBtoAType), TableLabEncoding::kVersion4);
    EXPECT_EQ(LabEncodingOfType(kCurveType), TableLabEncoding::kNone);
    EXPECT_EQ(LabEncodingOfType(IccSignature("XYZ ")), TableLabEncoding::kNone);
}

TEST(TagTypesTest, TheTableTagListsAreTheDeviceToLabThenLabToDeviceTags) {
    for (size_t table = 0; table < 3; ++table) {
        const std::string index = std::to_string(table);
        EXPECT_EQ(SignatureText(kDeviceToPcsTags[table]), "A2B" + index);
        EXPECT_EQ(SignatureText(kPcsToDeviceTags[table]), "B2A" + index);
        EXPECT_EQ(kTableTags[table], kDeviceToPcsTags[table]);
        EXPECT_EQ(kTableTags[table + 3], kPcsToDeviceTags[table]);
        EXPECT_TRUE(IsPcsToDeviceTag(kPcsToDeviceTags[table]));
        EXPECT_FALSE(IsPcsToDeviceTag(kDeviceToPcsTags[table]));
    }
}

}  // namespace
}  // namespace vellicor
