// Reading the CGATS layouts other programs write, through LittleCMS.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <string>

#include "CgatsTestSupport.h"
#include "MeasureTestSupport.h"
#include "fixtures/TempDir.h"
#include "measure/CgatsFile.h"

namespace vellicor {
namespace {

TEST(CgatsReadTest, ProfilerExportWithCrlfTabsAndSpectralBands) {
    const CgatsData data = ReadCgatsOk(TestDataFile("cgats-profiler-export-crlf.txt"));
    EXPECT_EQ(data.sheetType, "CGATS.17");
    EXPECT_EQ(data.colour, CgatsColour::kLab);
    EXPECT_TRUE(data.hasSampleId) << "SampleID names the id as well";
    EXPECT_TRUE(data.hasSampleName);
    ASSERT_EQ(data.fields.size(), 12u);
    EXPECT_EQ(data.fields[9], "nm380");
    ASSERT_EQ(data.patches.size(), 6u);
    const CgatsPatch& cyan = data.patches[1];
    EXPECT_EQ(cyan.id, "2");
    EXPECT_EQ(cyan.name, "A2");
    EXPECT_EQ(cyan.cmyk, (std::array<double, 4>{100, 0, 0, 0}));
    ExpectLabNear(cyan.lab, {55.43, -37.02, -50.11}, 1e-9);
    EXPECT_EQ(cyan.line, 17) << "CRLF counts as one line end";
    EXPECT_EQ(data.patches[5].cmyk, (std::array<double, 4>{50, 40, 40, 10}));
}

TEST(CgatsReadTest, DecimalCommasAreReadAsDecimals) {
    const CgatsData data = ReadCgatsOk(TestDataFile("cgats-decimal-comma.txt"));
    EXPECT_TRUE(data.decimalComma);
    ASSERT_EQ(data.patches.size(), 5u);
    EXPECT_EQ(data.patches[0].name, "A1");
    ExpectLabNear(data.patches[1].lab, {55.12, -36.95, -49.87}, 1e-9);
    EXPECT_DOUBLE_EQ(data.patches[4].cmyk[0], 12.5) << "a CMYK value with a comma too";
}

TEST(CgatsReadTest, TheFirstTableWithCmykAndAColourIsTaken) {
    const CgatsData data = ReadCgatsOk(TestDataFile("cgats-rgb-table-then-cmyk.txt"));
    EXPECT_EQ(data.tableCount, 2);
    EXPECT_EQ(data.table, 1);
    ASSERT_EQ(data.patches.size(), 3u);
    EXPECT_EQ(data.patches[2].cmyk[0], 60);
    ExpectLabNear(data.patches[2].lab, {70.2, -28.4, -33.1}, 1e-9);
    EXPECT_EQ(data.patches[2].line, 23);
}

// A byte-order mark makes LittleCMS refuse a file without a word; an old end-of-file mark ends
// the text for it.
TEST(CgatsReadTest, ByteOrderMarkAndEndOfFileMarkAreHandled) {
    const std::string plain = ReadText(TestDataFile("cgats-characterisation-xyz-lab.txt"));
    TestFolder folder;
    const CgatsData expected = ReadCgatsOk(folder.Write("plain.txt", plain));
    const CgatsData marked = ReadCgatsOk(folder.Write("marked.txt", "\xEF\xBB\xBF" + plain));
    const CgatsData ended =
        ReadCgatsOk(folder.Write("ended.txt", plain + "\x1A" + "garbage \x01\x02 after the mark"));
    for (const CgatsData* data : {&marked, &ended}) {
        EXPECT_EQ(data->sheetType, "CGATS.17");
        ASSERT_EQ(data->patches.size(), expected.patches.size());
        for (size_t i = 0; i < expected.patches.size(); ++i) {
            EXPECT_EQ(data->patches[i].lab, expected.patches[i].lab);
            EXPECT_EQ(data->patches[i].line, expected.patches[i].line);
        }
    }
}

// The characterisation-style file states L*a*b* for D50 beside its XYZ: without the LAB fields
// the XYZ must give the same colours, on a scale of 100 and of 1 alike.
TEST(CgatsReadTest, XyzGivesTheFileOwnLabForD50) {
    const std::string path = TestDataFile("cgats-characterisation-xyz-lab.txt");
    const CgatsData withLab = ReadCgatsOk(path);
    EXPECT_EQ(withLab.colour, CgatsColour::kLab) << "LAB is taken when both are there";
    ASSERT_EQ(withLab.patches.size(), 8u);

    // The same file without its last three fields, the XYZ values divided by `divisor`.
    const auto xyzOnly = [&](double divisor) {
        std::string text = ReadText(path);
        std::string out;
        size_t start = 0;
        bool inData = false;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            std::string line = text.substr(start, end - start);
            start = end + 1;
            if (line.starts_with("NUMBER_OF_FIELDS")) {
                line = "NUMBER_OF_FIELDS\t8";
            } else if (line.starts_with("SAMPLE_ID")) {
                line = "SAMPLE_ID\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tXYZ_X\tXYZ_Y\tXYZ_Z";
            } else if (line == "BEGIN_DATA") {
                inData = true;
            } else if (line == "END_DATA") {
                inData = false;
            } else if (inData && !line.starts_with("#")) {
                std::vector<std::string> values;
                size_t at = 0;
                while (at <= line.size()) {
                    const size_t tab = std::min(line.find('\t', at), line.size());
                    values.push_back(line.substr(at, tab - at));
                    at = tab + 1;
                }
                line.clear();
                for (size_t i = 0; i < 8; ++i) {
                    std::string value = values[i];
                    if (i >= 5) {
                        value = std::to_string(std::stod(value) / divisor);
                    }
                    line += (i == 0 ? "" : "\t") + value;
                }
            }
            out += line + "\n";
        }
        return out;
    };
    TestFolder folder;
    for (double divisor : {1.0, 100.0}) {
        SCOPED_TRACE(divisor);
        const CgatsData fromXyz = ReadCgatsOk(folder.Write("xyz.txt", xyzOnly(divisor)));
        EXPECT_EQ(fromXyz.colour, CgatsColour::kXyz);
        EXPECT_EQ(fromXyz.xyzUnitScale, divisor == 100.0);
        ASSERT_EQ(fromXyz.patches.size(), withLab.patches.size());
        for (size_t i = 0; i < withLab.patches.size(); ++i) {
            // The file's L*a*b* carry two decimals.
            ExpectLabNear(fromXyz.patches[i].lab, withLab.patches[i].lab, 0.006);
        }
    }
}

// XYZ whose every Y is below 1.5 fits a scale of 1 and dark colours on a scale of 100 alike:
// what the file says decides, then its paper patch; a file that tells neither is refused. The
// dark chart was once read on a scale of 1 without a word, K100 becoming L* 109.
TEST(CgatsReadTest, TheXyzScaleIsWhatTheFileSaysOrRefused) {
    TestFolder folder;
    const std::string dark = TestDataFile("cgats-dark-xyz-scale-unsaid.txt");
    CgatsData data;
    CgatsReport report;
    EXPECT_EQ(ReadCgatsFile(dark, &data, &report), kDataFileInvalid);
    EXPECT_NE(report.reason.find("NORMALIZED_TO_Y_100"), std::string::npos) << report.reason;
    EXPECT_NE(report.reason.find("paper patch"), std::string::npos) << report.reason;

    std::ifstream in(dark);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const auto with = [&](const std::string& keyword) {
        std::string changed = text;
        changed.insert(changed.find("NUMBER_OF_FIELDS"), keyword);
        return changed;
    };
    const CgatsData said =
        ReadCgatsOk(folder.Write("said.txt", with("KEYWORD \"NORMALIZED_TO_Y_100\"\n"
                                                  "NORMALIZED_TO_Y_100 \"YES\"\n")));
    ASSERT_EQ(said.patches.size(), 3u);
    EXPECT_FALSE(said.xyzUnitScale);
    EXPECT_NEAR(said.patches[0].lab[0], 10.56, 0.05);  // K100: dark, not beyond white
    std::string ti3 = text;
    ti3.replace(0, 8, "CTI3");
    EXPECT_FALSE(ReadCgatsOk(folder.Write("argyll.ti3", ti3)).xyzUnitScale);

    // A paper patch as dark as Y 0.86 is paper on a scale of 1.
    std::string withPaper = text;
    withPaper.replace(withPaper.find("NUMBER_OF_SETS\t3"), 16, "NUMBER_OF_SETS\t4");
    withPaper.insert(withPaper.find("END_DATA\n"), "4\t0\t0\t0\t0\t0.83\t0.86\t0.70\n");
    const CgatsData paper = ReadCgatsOk(folder.Write("paper.txt", withPaper));
    EXPECT_TRUE(paper.xyzUnitScale);
    EXPECT_GT(paper.patches[3].lab[0], 90.0);

    // Saying a scale of 1 of values beyond it is a contradiction, not a choice.
    std::string contradiction = with("NORMALIZED_TO_Y_100 \"NO\"\n");
    contradiction.replace(contradiction.find("1.20"), 4, "80.0");
    EXPECT_EQ(ReadCgatsFile(folder.Write("no.txt", contradiction), &data, &report),
              kDataFileInvalid);
    EXPECT_NE(report.reason.find("scale of 1, but XYZ_Y reaches 80"), std::string::npos)
        << report.reason;
}

TEST(CgatsReadTest, AFieldNamedTwiceIsRefused) {
    CgatsData data;
    CgatsReport report;
    EXPECT_EQ(ReadCgatsFile(TestDataFile("cgats-lab-l-named-twice.txt"), &data, &report),
              kDataFileInvalid);
    EXPECT_NE(report.reason.find("names LAB_L twice"), std::string::npos) << report.reason;
    EXPECT_EQ(report.field, "LAB_L");
}

// The parser prints numbers back with the C library, which follows the locale a window sets.
TEST(CgatsReadTest, ALocaleWritingDecimalCommasChangesNothing) {
    fixtures::TempDir locales;
    std::ofstream(locales.File("comma.src"))
        << "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n";
    const std::string command = "localedef -c -i " + locales.File("comma.src") +
                                " -f ANSI_X3.4-1968 " + locales.File("comma") + " >/dev/null 2>&1";
    [[maybe_unused]] const int made = std::system(command.c_str());
    const std::string path = TestDataFile("cgats-characterisation-xyz-lab.txt");
    const CgatsData expected = ReadCgatsOk(path);

    const char* previousPath = std::getenv("LOCPATH");
    const std::string saved = previousPath != nullptr ? previousPath : "";
    setenv("LOCPATH", locales.path().c_str(), 1);
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const bool switched = std::setlocale(LC_NUMERIC, "comma") != nullptr;
    CgatsData data;
    CgatsReport report;
    const int32_t status = switched ? ReadCgatsFile(path, &data, &report) : -1;
    std::setlocale(LC_NUMERIC, previous.c_str());
    if (previousPath != nullptr) {
        setenv("LOCPATH", saved.c_str(), 1);
    } else {
        unsetenv("LOCPATH");
    }
    if (!switched) {
        GTEST_SKIP() << "localedef cannot make a locale with a decimal comma here";
    }
    ASSERT_EQ(status, 0) << report.reason;
    ASSERT_EQ(data.patches.size(), expected.patches.size());
    for (size_t i = 0; i < data.patches.size(); ++i) {
        EXPECT_EQ(data.patches[i].lab, expected.patches[i].lab);
    }
}

}  // namespace
}  // namespace vellicor

namespace vellicor {
namespace {

// LittleCMS 2.14 would glue "1A" to the name it read before, and read "9e1" and "1.5e1x" in
// pieces; they are read whole.
TEST(CgatsReadTest, ValuesTheParserWouldMisreadAreReadWhole) {
    TestFolder folder;
    const std::string text = CgatsText(
        std::string(kCmykLabFields) + " SAMPLE_NAME",
        {"1A 0 0 0 0 9e1 0 0 2x", "2B 0 0 0 0 +50.5 -1 1 \"B 2\"", "3 0 0 0 0 1e1 0 0 -"});
    CgatsData data;
    CgatsReport report;
    ASSERT_EQ(ReadCgatsFile(folder.Write("ids.txt", text), &data, &report), 0) << report.reason;
    ASSERT_EQ(data.patches.size(), 3u);
    EXPECT_EQ(data.patches[0].id, "1A");
    EXPECT_EQ(data.patches[0].name, "2x");
    EXPECT_DOUBLE_EQ(data.patches[0].lab[0], 90.0);
    EXPECT_EQ(data.patches[1].id, "2B");
    EXPECT_EQ(data.patches[1].name, "B 2");
    EXPECT_DOUBLE_EQ(data.patches[1].lab[0], 50.5);
    EXPECT_EQ(data.patches[2].name, "-");
    EXPECT_DOUBLE_EQ(data.patches[2].lab[0], 10.0);
}

}  // namespace
}  // namespace vellicor
