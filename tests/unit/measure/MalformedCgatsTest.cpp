// CGATS texts that must be refused, each with its cause and, where there is one, its line; and
// a refusal never changes what the caller held.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CgatsTestSupport.h"
#include "MeasureTestSupport.h"
#include "measure/CgatsFile.h"
#include "measure/CgatsText.h"

namespace vellicor {
namespace {

struct MalformedCase {
    const char* name;
    std::string text;
    int32_t line;       // expected line, -1 for any
    const char* cause;  // expected part of the reason
    const char* field;  // expected field, "" for none
};

std::string Repeat(const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// SPEC_<start> SPEC_<start + step> ..., `count` fields.
std::string SpectralFields(int start, int step, int count) {
    std::string fields;
    for (int i = 0; i < count; ++i) {
        fields += (i == 0 ? "SPEC_" : " SPEC_") + std::to_string(start + i * step);
    }
    return fields;
}

std::string ManyTables(int tables) {
    return Repeat(CgatsText(kCmykLabFields, {"1 0 0 0 0 90 0 0"}), static_cast<size_t>(tables));
}

std::vector<MalformedCase> Cases() {
    const std::string ok = "1 0 0 0 0 90.5 0.5 -1.5";
    return {
        {"Empty", " \r\n\t\n", 0, "the file is empty", ""},
        {"TooShort", "CTI3\nA 1\n", 0, "too short", ""},
        {"OurDataFile", "% VARNO Vellicor Ver 1.0\n% labRev\t1\t0\n% pointRev\t1\t0\n", 1,
         "measurement data file of this program", ""},
        {"FirstLineOfThreeWords", "Measured on press\n" + CgatsText(kCmykLabFields, {ok}), 1,
         "holds 3 words", ""},
        {"FirstLineNotAscii", "CGATS\xC3\xA9\n" + CgatsText(kCmykLabFields, {ok}), 1,
         "the character 0xC3", ""},
        {"FirstLineTooLong", std::string(140, 'C') + "\n" + CgatsText(kCmykLabFields, {ok}), 1,
         "longer than 131", ""},
        {"Utf16",
         std::string("\xFF\xFE"
                     "C\0G\0A\0T\0S\0\n\0",
                     14),
         0, "UTF-16", ""},
        {"NulByte", CgatsText(kCmykLabFields, {ok, std::string("2 0 0 0 0 9\0 0 0", 16)}), 10,
         "NUL byte", ""},
        {"Include", CgatsText(kCmykLabFields, {ok}, ".INCLUDE \"/etc/passwd\"\n"), 3,
         "include another file", ""},
        {"SetsNotAWholeNumber",
         "CGATS.17\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\n" + std::string(kCmykLabFields) +
             "\nEND_DATA_FORMAT\nNUMBER_OF_SETS 0x10\nBEGIN_DATA\n" + ok + "\nEND_DATA\n",
         6, "NUMBER_OF_SETS is followed by '0x10'", ""},
        {"SetsMissingTheirNumber",
         "CGATS.17\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\n" + std::string(kCmykLabFields) +
             "\nEND_DATA_FORMAT\nNUMBER_OF_SETS\nBEGIN_DATA\n" + ok + "\nEND_DATA\n",
         6, "followed by nothing", ""},
        {"TooManySets",
         "CGATS.17\nNUMBER_OF_FIELDS 8\nNUMBER_OF_SETS 99999999\nBEGIN_DATA\n" + ok + "\n", 3,
         "NUMBER_OF_SETS 99999999 outside 1..32766, the most a table read here may have", ""},
        {"TooManyValues",
         "CGATS.17\nNUMBER_OF_FIELDS 1000\nNUMBER_OF_SETS 2000\nBEGIN_DATA\n" + ok + "\n", 4,
         "more than 1000000 values", ""},
        {"TooManyTables", ManyTables(kCgatsMaxTables + 1), -1, "more than 64 tables", ""},
        {"TooManyKeywords", CgatsText(kCmykLabFields, {ok}, Repeat("KEY \"value\"\n", 2600)), -1,
         "more than 5000 keywords", ""},
        {"TokenTooLong",
         CgatsText(kCmykLabFields, {ok}, "NOTE \"" + std::string(1200, 'x') + "\"\n"), 3,
         "longer than 1000 characters", ""},
        {"LabelField",
         CgatsText("SAMPLE_ID LABEL CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B",
                   {"1 x 0 0 0 0 90 0 0"}),
         5, "the field LABEL refers to other tables", ""},
        {"QuoteNotClosed", CgatsText(kCmykLabFields, {ok, "\"2 0 0 0 0 90 0 0"}), 10, "not closed",
         ""},
        {"NumberTheParserSplits", CgatsText(kCmykLabFields, {ok, "2 0 0 0 0 90.5x 0 0"}), 10,
         "patch 2, LAB_L: '90.5x' is not a number", "LAB_L"},
        {"DashForAValue", CgatsText(kCmykLabFields, {ok, "2 0 0 0 0 - 0 0"}), 10,
         "patch 2, LAB_L: '-' is not a number", "LAB_L"},
        {"HexadecimalValue", CgatsText(kCmykLabFields, {ok, "2 0 0 0 0x1F 90 0 0"}), 10,
         "patch 2, CMYK_K: '0x1F' is not a number", "CMYK_K"},
        {"MixedDecimalSeparators", CgatsText(kCmykLabFields, {ok, "2 0 0 0 0 90,5 0 0"}), 10,
         "with ',' (line 10) and with '.' (line 9)", ""},
        {"NotAsciiOutsideQuotes", CgatsText(kCmykLabFields, {ok, "2 0 0 0 0 90 0 0 \xC2\xB0"}), 10,
         "the character 0xC2 stands outside quotes", ""},
        {"FieldCountMismatch",
         "CGATS.17\nNUMBER_OF_FIELDS 9\nBEGIN_DATA_FORMAT\n" + std::string(kCmykLabFields) +
             "\nEND_DATA_FORMAT\nNUMBER_OF_SETS 1\nBEGIN_DATA\n" + ok + "\nEND_DATA\n",
         -1, "NUMBER_OF_FIELDS", ""},
        {"SetCountMismatch",
         "CGATS.17\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\n" + std::string(kCmykLabFields) +
             "\nEND_DATA_FORMAT\nNUMBER_OF_SETS 3\nBEGIN_DATA\n" + ok + "\n" + ok + "\nEND_DATA\n",
         -1, "NUMBER_OF_SETS", ""},
        {"NoLabB",
         CgatsText("SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A", {"1 0 0 0 0 90 0"}), 0,
         "the table with CMYK has no LAB_B", ""},
        {"NoXyzZ",
         CgatsText("SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K XYZ_X XYZ_Y", {"1 0 0 0 0 80 83"}), 0,
         "the table with CMYK has no XYZ_Z", ""},
        {"SpectrumTooNarrow",
         CgatsText("SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K SPEC_380 SPEC_390 SPEC_400",
                   {"1 0 0 0 0 0.25 0.40 0.67"}),
         0, "the spectra cannot be converted: the spectrum does not cover 420..680 nm", "SPEC_380"},
        {"SpectrumUneven",
         CgatsText("SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K " + SpectralFields(400, 20, 10) +
                       " SPEC_590 " + SpectralFields(600, 20, 6),
                   {"1 0 0 0 0 " + Repeat("50 ", 17)}),
         0, "not at one even interval (580 nm, then 590 nm)", "SPEC_400"},
        {"SpectrumTooCoarse",
         CgatsText("SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K " + SpectralFields(400, 30, 11),
                   {"1 0 0 0 0 " + Repeat("50 ", 11)}),
         0, "interval is not between 0.5 and 20 nm", "SPEC_400"},
        {"ReflectanceOutOfRange",
         CgatsText("SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K " + SpectralFields(400, 20, 16),
                   {"1 0 0 0 0 " + Repeat("50 ", 16),
                    "2 0 0 0 0 " + Repeat("50 ", 8) + "-40 " + Repeat("50 ", 7)}),
         10, "patch 2, SPEC_560: -40 is not a reflectance", "SPEC_560"},
        {"SpectralNormNotANumber",
         CgatsText("SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K " + SpectralFields(400, 20, 16),
                   {"1 0 0 0 0 " + Repeat("50 ", 16)}, "SPECTRAL_NORM \"x\"\n"),
         0, "SPECTRAL_NORM 'x' is not a scale of reflectance", "SPECTRAL_NORM"},
        {"RgbOnly", CgatsText("SAMPLE_ID RGB_R RGB_G RGB_B LAB_L LAB_A LAB_B", {"1 0 0 0 9 0 0"}),
         0, "no table holds CMYK_C, CMYK_M, CMYK_Y and CMYK_K (fields: SAMPLE_ID RGB_R", ""},
        {"CmykAboveHundred", CgatsText(kCmykLabFields, {ok, "2 0 120 0 0 90 0 0"}), 10,
         "patch 2, CMYK_M: 120 outside 0..100 percent", "CMYK_M"},
        {"ValueNotANumber", CgatsText(kCmykLabFields, {ok, "2 0 0 0 0 90 abc 0"}), 10,
         "'abc' is not a number", "LAB_A"},
        {"SeveralCommas", CgatsText(kCmykLabFields, {"1 0 0 0 0 90 1,2,3 0"}), 9,
         "'1,2,3' is not a number", "LAB_A"},
        {"LightnessOutOfRange", CgatsText(kCmykLabFields, {ok, "2 0 0 0 0 500 0 0"}), 10,
         "L* 500 is not a lightness", "LAB_L"},
        {"NoPatches",
         "CGATS.17\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\n" + std::string(kCmykLabFields) +
             "\nEND_DATA_FORMAT\nNUMBER_OF_SETS 0\n",
         6, "NUMBER_OF_SETS 0 outside", ""},
    };
}

class MalformedCgats : public ::testing::TestWithParam<MalformedCase> {};

// Recognisable content that a refusal must leave exactly as it was.
CgatsData Marked() {
    CgatsData data;
    data.sheetType = "MARK";
    data.patches.resize(2);
    data.patches[1].id = "kept";
    data.patches[1].lab = {1, 2, 3};
    return data;
}

TEST_P(MalformedCgats, IsRefusedWithItsCause) {
    const MalformedCase& c = GetParam();
    TestFolder folder;
    const std::string path = folder.Write("input.txt", c.text);
    CgatsData data = Marked();
    CgatsReport report;
    EXPECT_EQ(ReadCgatsFile(path, &data, &report), kDataFileInvalid);
    EXPECT_EQ(report.status, kDataFileInvalid);
    EXPECT_NE(report.reason.find(c.cause), std::string::npos) << report.reason;
    if (c.line >= 0) {
        EXPECT_EQ(report.line, c.line) << report.reason;
    }
    EXPECT_EQ(report.field, c.field);
    EXPECT_EQ(data.sheetType, "MARK");
    ASSERT_EQ(data.patches.size(), 2u);
    EXPECT_EQ(data.patches[1].id, "kept");
    EXPECT_EQ(data.patches[1].lab, (std::array<double, 3>{1, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedCgats, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Tables of 50,000 to 100,000 patches passed our own limit and were refused by the parser with
// "AllocateDataSet: too much data": the two limits agree, a table at the limit is read, and
// one beyond it is refused with the limit in the cause.
TEST(MalformedCgatsTest, TheLimitOfSetsIsTheParsersOwn) {
    TestFolder folder;
    const auto chart = [](int32_t sets) {
        std::vector<std::string> rows;
        rows.reserve(static_cast<size_t>(sets));
        for (int32_t i = 0; i < sets; ++i) {
            rows.push_back(std::to_string(i + 1) + " 0 0 0 " + std::to_string(i % 101) + " 50 0 0");
        }
        return CgatsText(kCmykLabFields, rows);
    };
    CgatsData data;
    CgatsReport report;
    ASSERT_EQ(ReadCgatsFile(folder.Write("at.txt", chart(kCgatsMaxSets)), &data, &report), 0)
        << report.reason;
    EXPECT_EQ(data.patches.size(), static_cast<size_t>(kCgatsMaxSets));
    for (const int32_t sets : {kCgatsMaxSets + 1, 50000}) {
        EXPECT_EQ(ReadCgatsFile(folder.Write("beyond.txt", chart(sets)), &data, &report),
                  kDataFileInvalid);
        EXPECT_NE(report.reason.find("outside 1..32766, the most a table read here may have"),
                  std::string::npos)
            << report.reason;
        EXPECT_EQ(report.reason.find("AllocateDataSet"), std::string::npos) << report.reason;
    }
}

TEST(MalformedCgatsTest, LargerThanTheLimitIsRefusedBeforeParsing) {
    TestFolder folder;
    std::string text = CgatsText(kCmykLabFields, {"1 0 0 0 0 90 0 0"});
    text += "# " + std::string(kCgatsMaxFileBytes, 'x') + "\n";
    CgatsData data = Marked();
    CgatsReport report;
    EXPECT_EQ(ReadCgatsFile(folder.Write("big.txt", text), &data, &report), kDataFileInvalid);
    EXPECT_NE(report.reason.find("larger than 8 MiB"), std::string::npos) << report.reason;
    EXPECT_EQ(data.sheetType, "MARK");
}

TEST(MalformedCgatsTest, MissingFileOrFolderCannotBeOpened) {
    TestFolder folder;
    CgatsData data = Marked();
    CgatsReport report;
    EXPECT_EQ(ReadCgatsFile(folder.File("none.txt"), &data, &report), kDataFileCannotOpen);
    EXPECT_NE(report.reason.find("cannot open"), std::string::npos);
    EXPECT_EQ(report.status, kDataFileCannotOpen);
    EXPECT_EQ(ReadCgatsFile(folder.File(""), &data, &report), kDataFileCannotOpen);
    EXPECT_EQ(data.sheetType, "MARK");
}

}  // namespace
}  // namespace vellicor
