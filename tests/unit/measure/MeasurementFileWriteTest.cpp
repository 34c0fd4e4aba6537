#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "MeasureTestSupport.h"
#include "measure/MeasurementFile.h"

namespace vellicor {
namespace {

class MeasurementFileWriteTest : public ::testing::Test {
  protected:
    TestFolder folder_;
    std::unique_ptr<AdjustWork> work_ = std::make_unique<AdjustWork>();
};

TEST_F(MeasurementFileWriteTest, WritesTheHeaderSectionsAndSixDecimalRows) {
    work_->accurateTargetLab[4] = {62.5f, -0.125f, 3.0f};
    work_->accuratePrinterLab[4] = {60.0f, 1.0f, -2.75f};
    work_->accurateAdjustedLab[4] = {61.25f, 0.5f, -3.5f};
    work_->spotEntries[0].cmyk = {100, 0, 35, 7};
    work_->spotEntries[0].targetLab = {50.0, 60.0, 70.0};
    work_->spotEntries[0].printerLab = {-1.0, -2.0, 1.0 / 3.0};
    MeasurementFileLayout layout{{2, {4}}, {1, {0}}};

    const std::string path = folder_.File("out.txt");
    ASSERT_EQ(WriteMeasurementFile(*work_, path, layout), 0);
    EXPECT_EQ(ReadText(path),
              "% VARNO Vellicor Ver 1.0\n"
              "% labRev\t2\t1\n"
              "62.500000\t-0.125000\t3.000000\t60.000000\t1.000000\t-2.750000\t61.250000\t0.500000"
              "\t-3.500000\n"
              "% pointRev\t1\t1\n"
              "100\t0\t35\t7\t50.000000\t60.000000\t70.000000\t-1.000000\t-2.000000\t0.333333\n");
}

TEST_F(MeasurementFileWriteTest, ARecordWithoutSpotsStillWritesThePointRevLine) {
    work_->accuratePatchCount = 0;
    work_->spotCount = 0;
    const std::string path = folder_.File("empty.txt");
    MeasurementFileLayout layout{RecordLabRevSection(*work_), RecordPointRevSection(*work_)};
    ASSERT_EQ(WriteMeasurementFile(*work_, path, layout), 0);
    EXPECT_EQ(ReadText(path), "% VARNO Vellicor Ver 1.0\n% labRev\t1\t0\n% pointRev\t1\t0\n");
}

// A record can hold spot rows the reader would refuse (a count announced without its rows
// leaves older rows in place); writing them would make a file that does not read back.
TEST_F(MeasurementFileWriteTest, CmykOutsideThePercentagesIsNotWritten) {
    for (const std::array<int32_t, 4>& cmyk :
         {std::array<int32_t, 4>{0, 0, 0, 140}, std::array<int32_t, 4>{-1, 0, 0, 0}}) {
        work_->spotEntries[1].cmyk = cmyk;
        const std::string path = folder_.File("spots.txt");
        Failure failure;
        EXPECT_EQ(WriteMeasurementFile(*work_, path, {{1, {}}, {1, {0, 1}}}, &failure),
                  kDataFileCannotOpen);
        EXPECT_EQ(failure.reason, "pointRev row 1 holds a C, M, Y or K outside 0..100");
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    work_->spotEntries[1].cmyk = {100, 0, 0, 100};
    EXPECT_EQ(WriteMeasurementFile(*work_, folder_.File("spots.txt"), {{1, {}}, {1, {0, 1}}}), 0);
}

TEST_F(MeasurementFileWriteTest, WhatIsWrittenReadsBackIntoTheSameValues) {
    // Values with an exact binary form, so that six decimals carry them whole.
    for (int row = 0; row < 3; ++row) {
        const float f = static_cast<float>(row);
        work_->accurateTargetLab[row] = {50.5f + f, -12.25f, 3.125f};
        work_->accuratePrinterLab[row] = {48.0f, 10.5f - f, -7.75f};
        work_->accurateAdjustedLab[row] = {49.0f, 11.0f, -6.5f + f};
        SpotEntry& entry = work_->spotEntries[row];
        entry.cmyk = {row, 10 * row, 100, 0};
        entry.targetLab = {70.0 + row, 0.5, -0.25};
        entry.printerLab = {69.0, 1.5, -1.25 * row};
        entry.adjustedLab = {68.5, 2.0 + row, 0.0};
    }
    work_->accuratePatchCount = 3;
    work_->accurateAdjustedCount = 3;
    work_->spotCount = 3;
    work_->spotAdjustedCount = 3;
    const std::string path = folder_.File("round.txt");
    ASSERT_EQ(WriteMeasurementFile(*work_, path,
                                   {RecordLabRevSection(*work_), RecordPointRevSection(*work_)}),
              0);

    auto back = std::make_unique<AdjustWork>();
    ASSERT_EQ(ReadMeasurementFile(back.get(), path), 0);
    EXPECT_EQ(back->accuratePatchCount, 3);
    EXPECT_EQ(back->accurateAdjustedCount, 3);
    EXPECT_EQ(back->spotCount, 3);
    EXPECT_EQ(back->spotAdjustedCount, 3);
    for (size_t row = 0; row < 3; ++row) {
        EXPECT_EQ(back->accurateTargetLab[row], work_->accurateTargetLab[row]);
        EXPECT_EQ(back->accuratePrinterLab[row], work_->accuratePrinterLab[row]);
        EXPECT_EQ(back->accurateAdjustedLab[row], work_->accurateAdjustedLab[row]);
        EXPECT_EQ(back->spotEntries[row].cmyk, work_->spotEntries[row].cmyk);
        EXPECT_EQ(back->spotEntries[row].targetLab, work_->spotEntries[row].targetLab);
        EXPECT_EQ(back->spotEntries[row].printerLab, work_->spotEntries[row].printerLab);
        EXPECT_EQ(back->spotEntries[row].adjustedLab, work_->spotEntries[row].adjustedLab);
    }
}

TEST_F(MeasurementFileWriteTest, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind) {
    const std::string path = folder_.Write("kept.txt", "what the user had\n");
    work_->spotEntries[0].targetLab[1] = std::numeric_limits<double>::quiet_NaN();
    Failure failure;
    EXPECT_EQ(WriteMeasurementFile(*work_, path, {{1, {}}, {1, {0}}}, &failure),
              kDataFileCannotOpen);
    EXPECT_FALSE(failure.reason.empty());

    // Numbers that print wider than a line the reader accepts are refused as well.
    work_->spotEntries[0].targetLab[1] = 0.0;
    work_->accurateTargetLab[0] = {1e30f, 1e30f, 1e30f};
    work_->accuratePrinterLab[0] = {1e30f, 1e30f, 1e30f};
    work_->accurateAdjustedLab[0] = {1e30f, 1e30f, 1e30f};
    EXPECT_EQ(WriteMeasurementFile(*work_, path, {{2, {0}}, {1, {}}}, &failure),
              kDataFileCannotOpen);
    EXPECT_NE(failure.reason.find("too long"), std::string::npos) << failure.reason;

    EXPECT_EQ(ReadText(path), "what the user had\n");
    EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"kept.txt"});
}

TEST_F(MeasurementFileWriteTest, AFolderThatDoesNotExistIsReported) {
    Failure failure;
    EXPECT_EQ(WriteMeasurementFile(*work_, folder_.File("no/such/folder/data.txt"), {}, &failure),
              kDataFileCannotOpen);
    EXPECT_FALSE(failure.reason.empty());
}

// A window switches the C library to the user's locale; a German one writes "%f" with a
// decimal comma. The file must not follow it.
TEST_F(MeasurementFileWriteTest, NumbersKeepTheirDecimalPointInACommaLocale) {
    const std::string locales = folder_.File("locales");
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + locales + "/de_DE.UTF-8' >/dev/null 2>&1";
    std::filesystem::create_directories(locales);
    if (std::system(command.c_str()) != 0) {
        GTEST_SKIP() << "localedef cannot build a German locale here";
    }
    const char* previousPath = std::getenv("LOCPATH");
    const std::string savedPath = previousPath != nullptr ? previousPath : "";
    setenv("LOCPATH", locales.c_str(), 1);
    const std::string savedLocale = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);

    work_->accurateTargetLab[0] = {62.5f, -1.25f, 0.5f};
    work_->accuratePatchCount = 1;
    const std::string path = folder_.File("de.txt");
    const int32_t written = WriteMeasurementFile(
        *work_, path, {RecordLabRevSection(*work_), RecordPointRevSection(*work_)});
    auto back = std::make_unique<AdjustWork>();
    const int32_t read = ReadMeasurementFile(back.get(), path);

    std::setlocale(LC_ALL, savedLocale.c_str());
    if (previousPath != nullptr) {
        setenv("LOCPATH", savedPath.c_str(), 1);
    } else {
        unsetenv("LOCPATH");
    }
    ASSERT_EQ(written, 0);
    EXPECT_NE(ReadText(path).find("62.500000\t-1.250000\t0.500000"), std::string::npos);
    ASSERT_EQ(read, 0);
    EXPECT_EQ(back->accurateTargetLab[0], work_->accurateTargetLab[0]);
}

}  // namespace
}  // namespace vellicor
