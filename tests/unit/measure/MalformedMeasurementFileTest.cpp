// Measurement files as editors, other systems and damaged disks leave them: line ends, byte
// marks, stray bytes and numbers in forms the writer never produces. Each gets its status, and a
// refused file leaves the record as it was.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>
#include <string>

#include "MeasureTestSupport.h"
#include "fixtures/AllocationWatch.h"
#include "measure/MeasurementFile.h"

namespace vellicor {
namespace {

using namespace std::string_literals;

const std::string kRow = "50\t10\t-20\t48\t12\t-18";

// The file with its lines ended by `end` (and no end after the last when `finalEnd` is false):
// a labRev section of two rows, then an empty pointRev section.
std::string File(const std::string& secondRow, const std::string& end = "\n",
                 bool finalEnd = true) {
    return "% VARNO Vellicor Ver 1.0" + end + "% labRev\t1\t2" + end + kRow + end + secondRow +
           end + "% pointRev\t1\t0" + (finalEnd ? end : "");
}

std::string Rows(int rows) {
    std::string text = "% VARNO\n% labRev\t1\t256\n";
    for (int row = 0; row < rows; ++row) {
        text += std::to_string(row) + "\t0\t0\t0\t0\t0\n";
    }
    return text;
}

struct Case {
    const char* name;
    std::string text;
    int32_t status;
    int32_t line;          // of the refusal
    float secondRowFirst;  // accurateTargetLab[1][0] after an accepted read
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class MalformedMeasurementFileTest : public ::testing::TestWithParam<Case> {
  protected:
    TestFolder folder_;
};

TEST_P(MalformedMeasurementFileTest, GetsItsStatus) {
    const Case& c = GetParam();
    auto work = std::make_unique<AdjustWork>();
    work->accuratePatchCount = 77;
    work->accurateTargetLab[1] = {-1.0f, -1.0f, -1.0f};
    MeasurementFileReport report;
    const int32_t status =
        ReadMeasurementFile(work.get(), folder_.Write("data.txt", c.text), &report);
    ASSERT_EQ(status, c.status) << report.reason;
    if (status != 0) {
        EXPECT_EQ(report.line, c.line) << report.reason;
        EXPECT_EQ(report.status, c.status);
        EXPECT_FALSE(report.reason.empty());
        EXPECT_EQ(work->accuratePatchCount, 77);
        EXPECT_EQ(work->accurateTargetLab[1][0], -1.0f);
        return;
    }
    EXPECT_EQ(work->accuratePatchCount, 2);
    EXPECT_EQ(work->accurateTargetLab[0][0], 50.0f);
    EXPECT_EQ(work->accurateTargetLab[1][0], c.secondRowFirst);
    EXPECT_EQ(work->accuratePrinterLab[1][2], -18.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MalformedMeasurementFileTest,
    ::testing::Values(
        Case{"Plain", File("51\t10\t-20\t48\t12\t-18"), 0, 0, 51.0f},
        // The mark shifts the header's first word: it no longer reads VARNO.
        Case{"Utf8ByteOrderMark", "\xEF\xBB\xBF" + File(kRow), 31, 1, 0},
        Case{"WindowsLineEnds", File("52\t10\t-20\t48\t12\t-18", "\r\n"), 0, 0, 52.0f},
        Case{"OldMacLineEnds", File("53\t10\t-20\t48\t12\t-18", "\r"), 0, 0, 53.0f},
        Case{"NoFinalLineEnd", File("54\t10\t-20\t48\t12\t-18", "\n", false), 0, 0, 54.0f},
        Case{"NulInsideARow", File("55\t10\0\t-20\t48\t12\t-18"s), 31, 4, 0},
        Case{"NulAfterTheLastValue", File("56\t10\t-20\t48\t12\t-18\0"s), 0, 0, 56.0f},
        Case{"NulInTheHeaderWord", "% VAR\0NO Vellicor\n"s + File(kRow), 31, 1, 0},
        Case{"MissingTab", File("57\t10\t-20\t48\t12-18"), 0, 0, 57.0f},
        Case{"MissingValue", File("58\t10\t-20\t48\t12"), 31, 4, 0},
        Case{"DoubledTabs", File("59\t\t10\t-20\t\t48\t12\t-18"), 0, 0, 59.0f},
        Case{"TrailingLettersOnTheLastValue", File("60\t10\t-20\t48\t12\t-18abc"), 0, 0, 60.0f},
        Case{"LettersAfterAMiddleValue", File("12abc\t10\t-20\t48\t12\t-18"), 31, 4, 0},
        Case{"HexadecimalFloat", File("0x1p3\t10\t-20\t48\t12\t-18"), 31, 4, 0},
        Case{"HexadecimalFloatLast", File("61\t10\t-20\t48\t12\t-0x12"), 31, 4, 0},
        Case{"NaNLast", File("62\t10\t-20\t48\t12\tnan"), 31, 4, 0},
        Case{"Beyond", File("63\t10\t-20\t48\t12\t1e999"), 31, 4, 0},
        Case{"CountBeyondInt", "% VARNO\n% labRev\t1\t4294967296\n", 31, 2, 0},
        // The section line allows 256 rows; the 257th is refused where it stands.
        Case{"Rows257", Rows(257), 31, 2 + 257, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A spot file whose one pointRev row starts with `cmyk`.
std::string SpotFile(const std::string& cmyk) {
    return "% VARNO Vellicor Ver 1.0\n% labRev\t1\t0\n% pointRev\t1\t1\n" + cmyk +
           "\t50\t0\t0\t48\t1\t1\n";
}

// What the command line and the window show beside the fixed message: the cause, by name.
TEST(MalformedMeasurementFileCauseTest, RefusalsNameTheirCause) {
    const struct {
        const char* name;
        std::string text;
        int32_t status;
        int32_t line;
        const char* says;
    } cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF" + File(kRow), 31, 1, "UTF-8 byte-order mark"},
        // The dialog takes percentages only; a file once had 250 taken as 100.
        {"C 250", SpotFile("250\t0\t0\t0"), 31, 4, "C 250, outside 0..100"},
        {"M 101", SpotFile("0\t101\t0\t0"), 31, 4, "M 101, outside 0..100"},
        {"Y -1", SpotFile("0\t0\t-1\t0"), 31, 4, "Y -1, outside 0..100"},
        {"K 2147483647", SpotFile("0\t0\t0\t2147483647"), 31, 4, "K 2147483647"},
        {"0 and 100", SpotFile("0\t100\t0\t100"), 0, 0, ""},
        // The row after the C, M, Y, K values is 14 characters long.
        {"a row at the limit", SpotFile(std::string(229, ' ') + "0\t100\t0\t100"), 0, 0, ""},
        {"a row one past the limit", SpotFile(std::string(230, ' ') + "0\t100\t0\t100"), 31, 4,
         "line longer than 254"},
    };
    TestFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto work = std::make_unique<AdjustWork>();
        MeasurementFileReport report;
        ASSERT_EQ(ReadMeasurementFile(work.get(), folder.Write("data.txt", c.text), &report),
                  c.status)
            << report.reason;
        EXPECT_EQ(report.line, c.line);
        EXPECT_NE(report.reason.find(c.says), std::string::npos) << report.reason;
        if (c.status == 0) {
            EXPECT_EQ(work->spotEntries[0].cmyk, (std::array<int32_t, 4>{0, 100, 0, 100}));
        }
        // The report carries the status as well as the cause.
        EXPECT_EQ(report.status, c.status);
    }
}

// A line that never ends is refused once it passes the limit; the rest is never read.
TEST(MalformedMeasurementFileCauseTest, ALineThatNeverEndsIsCutAtTheLimit) {
    auto work = std::make_unique<AdjustWork>();
    MeasurementFileReport report;
    ASSERT_EQ(ReadMeasurementFile(work.get(), "/dev/zero", &report), 31);
    EXPECT_EQ(report.line, 1);
    EXPECT_NE(report.reason.find("longer than"), std::string::npos) << report.reason;
}

// The reader holds one line of the limit at a time and one copy of the record's measurements,
// whatever the length of the file or of a line.
TEST(MalformedMeasurementFileMemoryTest, NoFileMakesTheReaderHoldMoreThanARecord) {
    TestFolder folder;
    const std::string header = "% VARNO\n% labRev\t1\t2\n";
    std::string rows;
    while (rows.size() < (1 << 20)) {
        rows += "50\t10\t-20\t48\t12\t-18\n";
    }
    std::string notes;
    while (notes.size() < (1 << 20)) {
        notes += "a note before the first section\n";
    }
    const struct {
        const char* name;
        std::string text;
        int32_t status;
    } cases[] = {
        {"a line of a mebibyte", header + std::string(1 << 20, '7') + "\n", 31},
        {"a mebibyte of NUL bytes", header + std::string(1 << 20, '\0'), 31},
        {"a mebibyte of rows", header + rows, 31},
        {"a mebibyte of lines before the first section",
         "% VARNO\n" + notes + "% labRev\t1\t0\n% pointRev\t1\t0\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Write("big.txt", c.text);
        auto work = std::make_unique<AdjustWork>();
        fixtures::WatchAllocations watch;
        MeasurementFileReport report;
        EXPECT_EQ(ReadMeasurementFile(work.get(), path, &report), c.status) << report.reason;
        EXPECT_LE(watch.Largest(), 64u * 1024);
    }
}

}  // namespace
}  // namespace vellicor
