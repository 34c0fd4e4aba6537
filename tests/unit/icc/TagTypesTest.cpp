// The table of tag types: each row reads and writes its own type; and the layout of the version
// 2 description.

#include "icc/TagTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "icc/ByteOrder.h"
#include "icc/DescTag.h"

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

TEST(DescTagTest, NonAsciiNamesCarryTheirUnicodeDescription) {
    // ASCII names keep the plain layout; others add UTF-16 after the ASCII part, which holds
    // the name's ASCII rendering.
    EXPECT_EQ(BuildDescTag("abc").size(), 96u);
    const std::vector<uint8_t> tag = BuildDescTag("\xC3\xA9");  // é: 2 bytes, 1 unit
    uint32_t count = 0;
    ASSERT_TRUE(LoadBe32(tag, 8, &count));
    EXPECT_EQ(count, 2u);  // "e" and its terminating zero
    EXPECT_EQ(tag[12], 'e');
    EXPECT_EQ(tag[13], 0);
    ASSERT_TRUE(LoadBe32(tag, 17 + 1, &count));
    EXPECT_EQ(count, 2u);  // é and the terminating zero
    uint16_t unit = 0;
    ASSERT_TRUE(LoadBe16(tag, 21 + 1, &unit));
    EXPECT_EQ(unit, 0x00E9);
    ASSERT_TRUE(LoadBe16(tag, 23 + 1, &unit));
    EXPECT_EQ(unit, 0);
    // The Macintosh description follows the Unicode part.
    EXPECT_EQ(tag[24 + 1 + 4], 'e');
    EXPECT_EQ(tag.size() % 4, 0u);
    EXPECT_GE(tag.size(), 91u + 1 + 4);
    // Bytes that are not UTF-8 stand for themselves.
    EXPECT_EQ(NameToUtf16("\x82\xA0"), (std::vector<uint16_t>{0x82, 0xA0}));
    EXPECT_EQ(NameToUtf16("\xF0\x9F\x98\x80"), (std::vector<uint16_t>{0xD83D, 0xDE00}));
}

// The ASCII part holds 7-bit ASCII only, a faithful rendering of the name; once read, the
// description is the Unicode one.
TEST(DescTagTest, TheAsciiPartIsSevenBitAndTheUnicodePartWhole) {
    const struct {
        const char* name;
        const char* ascii;
    } cases[] = {
        {"Plain Printer 260114", "Plain Printer 260114"},
        {"Caf\xC3\xA9 Dr\xC3\xBC"
         "ck \xC3\x86sop \xC3\x9F",
         "Cafe Druck AEsop ss"},
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA 5\xE2\x82\xAC \xE2\x80\x9Cgut\xE2\x80\x9D",
         "Lodz 5EUR \"gut\""},
        {"\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80", "?? ?"},
        {"\x82\xA0", "? "},  // not UTF-8: a C1 control and a no-break space
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NameToAscii(c.name), c.ascii);
        const std::vector<uint8_t> tag = BuildDescTag(c.name);
        uint32_t count = 0;
        ASSERT_TRUE(LoadBe32(tag, 8, &count));
        ASSERT_LE(12u + count, tag.size());
        for (uint32_t i = 0; i < count; ++i) {
            EXPECT_LT(tag[12 + i], 0x80) << i;
        }
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(tag.data()) + 12), c.ascii);
    }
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
