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
    // ASCII names keep the plain layout; others add UTF-16 after the ASCII part.
    EXPECT_EQ(BuildDescTag("abc").size(), 96u);
    const std::vector<uint8_t> tag = BuildDescTag("\xC3\xA9");  // é: 2 bytes, 1 unit
    uint32_t count = 0;
    ASSERT_TRUE(LoadBe32(tag, 8, &count));
    EXPECT_EQ(count, 3u);
    ASSERT_TRUE(LoadBe32(tag, 17 + 2, &count));
    EXPECT_EQ(count, 2u);  // é and the terminating zero
    uint16_t unit = 0;
    ASSERT_TRUE(LoadBe16(tag, 21 + 2, &unit));
    EXPECT_EQ(unit, 0x00E9);
    ASSERT_TRUE(LoadBe16(tag, 23 + 2, &unit));
    EXPECT_EQ(unit, 0);
    // The Macintosh description follows the Unicode part.
    EXPECT_EQ(tag[24 + 2 + 4], 0xC3);
    EXPECT_EQ(tag.size() % 4, 0u);
    EXPECT_GE(tag.size(), 91u + 2 + 4);
    // Bytes that are not UTF-8 stand for themselves.
    EXPECT_EQ(NameToUtf16("\x82\xA0"), (std::vector<uint16_t>{0x82, 0xA0}));
    EXPECT_EQ(NameToUtf16("\xF0\x9F\x98\x80"), (std::vector<uint16_t>{0xD83D, 0xDE00}));
}

}  // namespace
}  // namespace vellicor
