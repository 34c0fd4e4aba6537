#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "MeasureTestSupport.h"
#include "measure/MeasurementFile.h"

namespace vellicor {
namespace {

const std::string kHeader = "% VARNO Vellicor Ver 1.0\n";
const std::string kNoSpots = "% pointRev\t1\t0\n";
const std::string kRow6 = "50.000000\t10.000000\t-20.000000\t48.000000\t12.000000\t-18.000000\n";

// A record whose measurement fields all hold recognisable values, so that any change shows.
std::unique_ptr<AdjustWork> MarkedWork() {
    auto work = std::make_unique<AdjustWork>();
    for (size_t row = 0; row < kMeasurementRows; ++row) {
        work->accurateTargetLab[row] = {-1.0f, -2.0f, -3.0f};
        work->accuratePrinterLab[row] = {-4.0f, -5.0f, -6.0f};
        work->accurateAdjustedLab[row] = {-7.0f, -8.0f, -9.0f};
        work->spotEntries[row].cmyk = {9, 9, 9, 9};
        work->spotEntries[row].targetLab = {-1.0, -1.0, -1.0};
    }
    work->accuratePatchCount = work->accurateTargetCount = 77;
    work->accuratePrinterCount = work->accurateAdjustedCount = 77;
    work->spotCount = work->spotTargetCount = work->spotPrinterCount = 55;
    work->spotAdjustedCount = 55;
    return work;
}

bool SameMeasurements(const AdjustWork& a, const AdjustWork& b) {
    bool spotsSame = true;
    for (size_t row = 0; row < kMeasurementRows; ++row) {
        const SpotEntry& x = a.spotEntries[row];
        const SpotEntry& y = b.spotEntries[row];
        spotsSame = spotsSame && x.cmyk == y.cmyk && x.targetLab == y.targetLab &&
                    x.printerLab == y.printerLab && x.adjustedLab == y.adjustedLab;
    }
    return spotsSame && a.accurateTargetLab == b.accurateTargetLab &&
           a.accuratePrinterLab == b.accuratePrinterLab &&
           a.accurateAdjustedLab == b.accurateAdjustedLab &&
           a.accuratePatchCount == b.accuratePatchCount &&
           a.accurateTargetCount == b.accurateTargetCount &&
           a.accuratePrinterCount == b.accuratePrinterCount &&
           a.accurateAdjustedCount == b.accurateAdjustedCount && a.spotCount == b.spotCount &&
           a.spotTargetCount == b.spotTargetCount && a.spotPrinterCount == b.spotPrinterCount &&
           a.spotAdjustedCount == b.spotAdjustedCount;
}

class MeasurementFileReadTest : public ::testing::Test {
  protected:
    int32_t Read(const std::string& text) {
        return ReadMeasurementFile(work_.get(), folder_.Write("data.txt", text), &report_);
    }

    TestFolder folder_;
    std::unique_ptr<AdjustWork> work_ = MarkedWork();
    MeasurementFileReport report_;
};

struct RefusalCase {
    const char* name;
    std::string text;
    int32_t line;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class MeasurementFileRefusalTest : public MeasurementFileReadTest,
                                   public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(MeasurementFileRefusalTest, RefusesWith31AndLeavesTheRecordAsItWas) {
    const auto before = MarkedWork();
    EXPECT_EQ(Read(GetParam().text), kDataFileInvalid);
    EXPECT_EQ(report_.line, GetParam().line) << report_.reason;
    EXPECT_FALSE(report_.reason.empty());
    EXPECT_EQ(report_.status, kDataFileInvalid);
    EXPECT_TRUE(SameMeasurements(*work_, *before));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, MeasurementFileRefusalTest,
    ::testing::Values(
        RefusalCase{"EmptyFile", "", 1},
        RefusalCase{"HeaderWordNotVarno", "% VARNOS Vellicor\n% labRev\t1\t0\n" + kNoSpots, 1},
        RefusalCase{"HeaderWordCase", "% Varno Vellicor\n", 1},
        RefusalCase{"HeaderWithoutWord", "%\n% labRev\t1\t0\n", 1},
        RefusalCase{"EmptyLineInSection", kHeader + "% labRev\t1\t2\n" + kRow6 + "\n" + kRow6, 4},
        RefusalCase{"TooFewLabValues", kHeader + "% labRev\t2\t1\n" + kRow6, 3},
        RefusalCase{"CmykNotIntegers",
                    kHeader + "% labRev\t1\t0\n% pointRev\t1\t1\nC\tM\tY\tK\t" + kRow6, 4},
        RefusalCase{"CountAbove256", kHeader + "% labRev\t1\t257\n", 2},
        RefusalCase{"SectionLineWithoutCounts", kHeader + "% labRev\n" + kRow6, 2},
        RefusalCase{"LabValueBeyondFloat",
                    kHeader + "% labRev\t1\t1\n1e39\t0\t0\t0\t0\t0\n" + kNoSpots, 3},
        RefusalCase{
            "NumberBeyondDouble",
            kHeader + "% labRev\t1\t0\n% pointRev\t1\t1\n0\t0\t0\t0\t1e400\t0\t0\t0\t0\t0\n", 4},
        RefusalCase{"RowAfterValidRows", kHeader + "% labRev\t1\t3\n" + kRow6 + kRow6 + "x\n", 5}),
    [](const auto& info) { return std::string(info.param.name); });

struct RegressionFile {
    const char* file;
    int32_t line;
    friend void PrintTo(const RegressionFile& c, std::ostream* os) { *os << c.file; }
};

class MeasurementFileRegressionTest : public ::testing::TestWithParam<RegressionFile> {};

TEST_P(MeasurementFileRegressionTest, IsRefusedWithoutTouchingTheRecord) {
    auto work = MarkedWork();
    const auto before = MarkedWork();
    MeasurementFileReport report;
    EXPECT_EQ(ReadMeasurementFile(work.get(), DataFile(GetParam().file), &report),
              kDataFileInvalid);
    EXPECT_EQ(report.line, GetParam().line) << report.reason;
    EXPECT_TRUE(SameMeasurements(*work, *before));
}

INSTANTIATE_TEST_SUITE_P(DataFiles, MeasurementFileRegressionTest,
                         ::testing::Values(RegressionFile{"datafile-long-line.txt", 3},
                                           RegressionFile{"datafile-300-rows.txt", 259},
                                           RegressionFile{"datafile-nan.txt", 3},
                                           RegressionFile{"datafile-infinity.txt", 4},
                                           RegressionFile{"datafile-negative-count.txt", 2}));

TEST_F(MeasurementFileReadTest, AMissingFileIs30) {
    EXPECT_EQ(ReadMeasurementFile(work_.get(), folder_.File("absent.txt"), &report_),
              kDataFileCannotOpen);
    EXPECT_EQ(report_.line, 0);
    EXPECT_EQ(work_->accuratePatchCount, 77);
}

TEST_F(MeasurementFileReadTest, OnlyTheFirstWordOfTheHeaderCounts) {
    EXPECT_EQ(Read("#VARNO anything at all\n% labRev\t1\t0\n" + kNoSpots), 0);
    EXPECT_EQ(Read("%VARNO\n% labRev\t1\t0\n" + kNoSpots), 0);
    EXPECT_EQ(work_->accuratePatchCount, 0);
    EXPECT_EQ(work_->spotCount, 0);
}

TEST_F(MeasurementFileReadTest, FillsBothSectionsWhateverTheSpacingAndLineEnds) {
    const std::string text =
        kHeader + "% labRev\t2\t1\r\n" + "50.5 10.25  -20\t48\t12\t-18 \t51\t11\t-19\r\n" +
        "% pointRev\t1\t2\n" + "10\t20\t30\t40\t" + kRow6 + "+0 100 5 3 1.5 2.5 3.5 4.5 5.5 6.5\n";
    ASSERT_EQ(Read(text), 0) << report_.reason;
    EXPECT_EQ(work_->accuratePatchCount, 1);
    EXPECT_EQ(work_->accurateTargetCount, 1);
    EXPECT_EQ(work_->accuratePrinterCount, 1);
    EXPECT_EQ(work_->accurateAdjustedCount, 1);
    EXPECT_EQ(work_->accurateTargetLab[0], (std::array<float, 3>{50.5f, 10.25f, -20.0f}));
    EXPECT_EQ(work_->accuratePrinterLab[0], (std::array<float, 3>{48.0f, 12.0f, -18.0f}));
    EXPECT_EQ(work_->accurateAdjustedLab[0], (std::array<float, 3>{51.0f, 11.0f, -19.0f}));

    EXPECT_EQ(work_->spotCount, 2);
    EXPECT_EQ(work_->spotAdjustedCount, 0);
    EXPECT_EQ(work_->spotEntries[0].cmyk, (std::array<int32_t, 4>{10, 20, 30, 40}));
    EXPECT_EQ(work_->spotEntries[0].printerLab, (std::array<double, 3>{48.0, 12.0, -18.0}));
    EXPECT_EQ(work_->spotEntries[1].cmyk, (std::array<int32_t, 4>{0, 100, 5, 3}));
    EXPECT_EQ(work_->spotEntries[1].targetLab, (std::array<double, 3>{1.5, 2.5, 3.5}));
    // n = 1 leaves the adjusted colours as they were.
    EXPECT_EQ(work_->spotEntries[1].adjustedLab, (std::array<double, 3>{}));
    EXPECT_EQ(report_.line, 0);
    EXPECT_EQ(report_.pointRevN, 1);
    EXPECT_EQ(report_.pointRevK, 2);
    EXPECT_EQ(report_.pointRevRows, 2);
}

TEST_F(MeasurementFileReadTest, CountsKeepTheSectionLineEvenWithFewerRows) {
    ASSERT_EQ(Read(kHeader + "% labRev\t1\t3\n" + kRow6 + kRow6 + kNoSpots), 0);
    EXPECT_EQ(work_->accuratePatchCount, 3);
    EXPECT_EQ(work_->accurateTargetCount, 3);
    EXPECT_EQ(work_->accuratePrinterCount, 3);
    EXPECT_EQ(work_->accurateAdjustedCount, 0);
    EXPECT_EQ(work_->accurateTargetLab[1][0], 50.0f);
    EXPECT_EQ(work_->accurateTargetLab[2][0], -1.0f);  // as it was
    EXPECT_EQ(report_.labRevK, 3);
    EXPECT_EQ(report_.labRevRows, 2);
}

TEST_F(MeasurementFileReadTest, RowsOfAnotherNAreSkipped) {
    ASSERT_EQ(Read(kHeader + "% labRev\t3\t2\nnot\ta\trow\n" + kRow6 + kNoSpots), 0);
    EXPECT_EQ(work_->accuratePatchCount, 2);
    EXPECT_EQ(work_->accurateTargetLab[0][0], -1.0f);
    EXPECT_EQ(report_.labRevRows, 0);
}

TEST_F(MeasurementFileReadTest, RowsAreCountedPerSectionAndN) {
    const std::string text = kHeader + "% labRev\t1\t1\n" +
                             "1\t1\t1\t1\t1\t1\n"
                             "% labRev\t2\t1\n" +
                             "2\t2\t2\t2\t2\t2\t2\t2\t2\n"
                             "% labRev\t1\t1\n" +
                             "3\t3\t3\t3\t3\t3\n" + kNoSpots;
    ASSERT_EQ(Read(text), 0);
    // The n = 2 section starts again at row 0; the second n = 1 section goes on at row 1.
    EXPECT_EQ(work_->accurateTargetLab[0][0], 2.0f);
    EXPECT_EQ(work_->accurateAdjustedLab[0][0], 2.0f);
    EXPECT_EQ(work_->accurateTargetLab[1][0], 3.0f);
    EXPECT_EQ(work_->accurateTargetLab[2][0], -1.0f);
    EXPECT_EQ(work_->accuratePatchCount, 1);
    EXPECT_EQ(work_->accurateAdjustedCount, 0);
}

TEST_F(MeasurementFileReadTest, APercentLineWithAnotherWordChangesTheN) {
    const std::string text =
        kHeader + "% labRev\t1\t1\n% note\t2\t0\n" + "4\t4\t4\t4\t4\t4\t4\t4\t4\n" + kNoSpots;
    ASSERT_EQ(Read(text), 0);
    EXPECT_EQ(work_->accurateAdjustedLab[0][0], 4.0f);
    EXPECT_EQ(work_->accurateAdjustedCount, 0);
}

TEST_F(MeasurementFileReadTest, HugeFiniteNumbersAreStoredAsRead) {
    const std::string text = kHeader + "% labRev\t1\t1\n1e30\t-3e38\t0\t0\t0\t0\n" +
                             "% pointRev\t1\t1\n100\t0\t0\t0\t1e300\t-1e300\t0\t0\t0\t0\n";
    ASSERT_EQ(Read(text), 0) << report_.reason;
    EXPECT_EQ(work_->accurateTargetLab[0][0], 1e30f);
    EXPECT_EQ(work_->accurateTargetLab[0][1], -3e38f);
    EXPECT_EQ(work_->spotEntries[0].targetLab[0], 1e300);
    EXPECT_EQ(work_->spotEntries[0].targetLab[1], -1e300);
}

TEST_F(MeasurementFileReadTest, A256RowSectionFillsTheWholeRecord) {
    std::string text = kHeader + "% labRev\t1\t256\n";
    for (int row = 0; row < kMeasurementRows; ++row) {
        text += std::to_string(row) + "\t0\t0\t0\t0\t0\n";
    }
    ASSERT_EQ(Read(text + kNoSpots), 0);
    EXPECT_EQ(work_->accurateTargetLab[255][0], 255.0f);
    EXPECT_EQ(work_->accuratePatchCount, 256);
}

TEST_F(MeasurementFileReadTest, ALineAtTheLimitIsReadAndOneBeyondIsRefused) {
    std::string row = "1\t2\t3\t4\t5\t6";
    row += std::string(kMeasurementFileMaxLine - row.size(), ' ');
    ASSERT_EQ(row.size(), kMeasurementFileMaxLine);
    EXPECT_EQ(Read(kHeader + "% labRev\t1\t1\n" + row + "\r\n" + kNoSpots), 0);
    EXPECT_EQ(Read(kHeader + "% labRev\t1\t1\n" + row + " \n" + kNoSpots), kDataFileInvalid);
    EXPECT_EQ(report_.line, 3);
}

}  // namespace
}  // namespace vellicor
