#include "icc/ProfileNames.h"

#include <gtest/gtest.h>

namespace vellicor {
namespace {

std::tm Date(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    return t;
}

TEST(ProfileNamesTest, ProposedNames) {
    const std::tm day = Date(2026, 1, 14);
    struct Case {
        const char* input;
        const char* proposed;
    } cases[] = {
        {"/profiles/Studio Printer.icm", "/profiles/Studio Printer 260114"},
        {"Studio Printer.icc", "Studio Printer 260114"},  // a bare name keeps its first letter
        {"/profiles/archive.v2/Printer", "/profiles/archive.v2/Printer 260114"},
        {"/p/Printer.v2.icc", "/p/Printer.v2 260114"},
        {"/p/abcdefghijklmnopqrstuvwx.icc", "/p/abcdefghijklmnopqrstuvwx 260114"},  // 24 bytes
        {"/p/abcdefghijklmnopqrstuvwxy.icc", "修正プロファイル 260114"},            // 25 bytes
        {"/p/プリンタ用プロファイル.icc", "修正プロファイル 260114"},  // 33 bytes in UTF-8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProposedOutputName(c.input, day), c.proposed) << c.input;
    }
    EXPECT_EQ(ProposedOutputName("/p/x.icc", Date(2030, 12, 3)), "/p/x 301203");
}

// A long path gives up the end of its stem, on a character boundary, never the date, and
// leaves room for the extension within the longest path the record holds.
TEST(ProfileNamesTest, LongPathsKeepTheDateAndRoomForTheExtension) {
    const auto folder = [](const std::string& first, int twoByteLetters) {
        std::string text = "/" + first;
        for (int i = 0; i < twoByteLetters; ++i) {
            text += "é";
        }
        return text + "/";
    };
    // The folders are sized against the limit: the cases below were first written for 255.
    static_assert((kProposedNameLimit - 255) % 2 == 0);
    const int more = static_cast<int>(kProposedNameLimit - 255) / 2;
    struct Case {
        std::string folder;
        std::string name;
        std::string proposed;
    } cases[] = {
        {folder("", 110 + more), "printer.icc", folder("", 110 + more) + "printer 260114"},  // fits
        {folder("", 119 + more), "printer.icc", folder("", 119 + more) + "prin 260114"},
        // 3 bytes free: 1 letter
        {folder("a", 119 + more), "éééé.icc", folder("a", 119 + more) + "é 260114"},
        // no room for any of the stem
        {folder("", 121 + more), "p.icc", "修正プロファイル 260114"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.size());
        const std::string proposed = ProposedOutputName(c.folder + c.name, Date(2026, 1, 14));
        EXPECT_EQ(proposed, c.proposed);
        EXPECT_LE(proposed.size() + kProfileExtension.size(), kProposedNameLimit);
    }
}

TEST(ProfileNamesTest, FileNamePartAndCutExtension) {
    EXPECT_EQ(FileNamePart("/a/b/c.icm"), "c.icm");
    EXPECT_EQ(FileNamePart("c.icm"), "c.icm");
    EXPECT_EQ(FileNamePart("/a/b/"), "");
    EXPECT_EQ(CutExtension("c.icm"), "c");
    EXPECT_EQ(CutExtension("c"), "c");
    EXPECT_EQ(CutExtension("a.b.c"), "a.b");
}

}  // namespace
}  // namespace vellicor
