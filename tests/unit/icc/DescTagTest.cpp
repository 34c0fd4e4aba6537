// The description tag types: the version 2 text description's layout (its ASCII, Unicode and
// Macintosh parts) and the description read back from either type, malformed counts refused.

#include "icc/DescTag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "icc/ByteOrder.h"
#include "icc/IccProfile.h"

namespace vellicor {
namespace {

IccProfile WithDesc(std::vector<uint8_t> tag) {
    IccProfile profile;
    profile.tags = {{IccSignature("desc"), 144, static_cast<uint32_t>(tag.size())}};
    profile.tagCount = 1;
    profile.data = std::move(tag);
    return profile;
}

TEST(DescTagTest, ShortNameGivesTheNinetySixByteLayout) {
    const std::vector<uint8_t> tag = BuildDescTag("abc");
    std::vector<uint8_t> expected = {'d', 'e', 's', 'c', 0, 0, 0, 0, 0, 0, 0, 4, 'a', 'b', 'c', 0};
    expected.resize(expected.size() + 11, 0);
    expected.insert(expected.end(), {'a', 'b', 'c'});
    expected.resize(96, 0);
    EXPECT_EQ(tag, expected);
}

TEST(DescTagTest, MacintoshDescriptionHoldsAtMostSixtySixBytes) {
    const std::string name(70, 'n');
    const std::vector<uint8_t> tag = BuildDescTag(name);
    EXPECT_EQ(tag.size(), (91u + 70u + 3u) / 4u * 4u);
    const size_t mac = 24 + name.size();
    for (size_t i = 0; i < 67; ++i) {
        EXPECT_EQ(tag[mac + i], i < 66 ? 'n' : 0) << i;
    }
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

TEST(DescTagTest, DescriptionReadsBackAndMalformedCountsGiveNothing) {
    EXPECT_EQ(ReadDescription(WithDesc(BuildDescTag("Printer X 260114"))), "Printer X 260114");
    std::vector<uint8_t> overlong = BuildDescTag("abc");
    overlong[11] = 200;  // ASCII count running past the tag
    EXPECT_EQ(ReadDescription(WithDesc(overlong)), "");
    // A multiLocalizedUnicodeType with one record, "Ab€".
    std::vector<uint8_t> mluc = {'m', 'l', 'u', 'c', 0,   0,   0,   0,   0,    0,   0, 1,
                                 0,   0,   0,   12,  'e', 'n', 'U', 'S', 0,    0,   0, 6,
                                 0,   0,   0,   28,  0,   'A', 0,   'b', 0x20, 0xAC};
    EXPECT_EQ(ReadDescription(WithDesc(mluc)), "Ab\xE2\x82\xAC");
    mluc[23] = 60;  // record length past the tag
    EXPECT_EQ(ReadDescription(WithDesc(mluc)), "");
}

}  // namespace
}  // namespace vellicor
