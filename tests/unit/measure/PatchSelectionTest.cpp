// Choosing the record's rows among many pairs, and putting them into the record as a data
// file's section would.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "MeasureTestSupport.h"
#include "measure/MeasurementFile.h"
#include "measure/PatchSelection.h"
#include "work/AdjustWork.h"

namespace vellicor {
namespace {

// The -1 in the third place of patch marks a pair with no adjusted colour; StorePairsInRecord
// refuses such a pair when adjusted colours are asked for.
MeasurementPair Pair(std::array<double, 3> target, std::array<double, 3> printer,
                     std::array<double, 4> cmyk = {0, 0, 0, 0}) {
    MeasurementPair pair;
    pair.target = target;
    pair.printer = printer;
    pair.cmyk = cmyk;
    pair.patch = {0, 0, -1};
    return pair;
}

std::vector<int32_t> Select(const std::vector<MeasurementPair>& pairs, int32_t mode,
                            RowRequest request) {
    std::vector<int32_t> rows;
    Failure failure;
    EXPECT_EQ(SelectRows(pairs, mode, request, &rows, &failure), 0) << failure.reason;
    return rows;
}

TEST(PatchSelectionTest, RowRequestAllOrANumberOfRowsTheRecordHolds) {
    RowRequest request;
    std::string reason;
    ASSERT_TRUE(ParseRowRequest("all", &request, &reason));
    EXPECT_EQ(request.kind, RowRequest::Kind::kAll);
    ASSERT_TRUE(ParseRowRequest("256", &request, &reason));
    EXPECT_EQ(request.kind, RowRequest::Kind::kCount);
    EXPECT_EQ(request.count, 256);
    ASSERT_TRUE(ParseRowRequest("1", &request, &reason));
    EXPECT_EQ(request.count, 1);
    for (const char* text : {"0", "257", "-3", "12x", "", " 5", "ALL", "99999999999"}) {
        request = RowRequest{RowRequest::Kind::kCount, 7};
        EXPECT_FALSE(ParseRowRequest(text, &request, &reason)) << text;
        EXPECT_NE(reason.find("rows must be 'all' or a number 1..256"), std::string::npos);
        EXPECT_EQ(request.count, 7) << "a refused text leaves the request";
    }
}

TEST(PatchSelectionTest, SelectRowsEveryPairWhenTheyFitAndAChoiceWhenNot) {
    std::vector<MeasurementPair> pairs;
    for (int i = 0; i < 300; ++i) {
        const double v = i * 0.25;
        pairs.push_back(Pair({20 + v, v - 30, 10}, {21 + v, v - 30, 11}));
    }
    const std::vector<MeasurementPair> few(pairs.begin(), pairs.begin() + 40);
    for (int32_t mode : {kModeAccurate, kModeSpot}) {
        SCOPED_TRACE(mode);
        const std::vector<int32_t> all = Select(few, mode, RowRequest{});
        ASSERT_EQ(all.size(), 40u);
        EXPECT_EQ(all.front(), 0);
        EXPECT_EQ(all.back(), 39);
        EXPECT_EQ(Select(few, mode, {RowRequest::Kind::kAll, 0}), all);
        EXPECT_EQ(Select(few, mode, {RowRequest::Kind::kCount, 100}), all);
    }
    EXPECT_EQ(Select(pairs, kModeAccurate, RowRequest{}).size(), 256u);
    EXPECT_EQ(Select(pairs, kModeAccurate, {RowRequest::Kind::kCount, 12}).size(), 12u);

    std::vector<int32_t> rows = {5};
    Failure failure;
    EXPECT_EQ(SelectRows(pairs, kModeAccurate, {RowRequest::Kind::kAll, 0}, &rows, &failure),
              kRowSelectionRefused);
    EXPECT_EQ(failure.status, kRowSelectionRefused);
    EXPECT_EQ(failure.reason,
              "300 pairs, more than the 256 rows the record holds: ask for a number of "
              "rows");
    EXPECT_EQ(rows, (std::vector<int32_t>{5}));
    EXPECT_EQ(SelectRows({}, kModeSpot, RowRequest{}, &rows, &failure), kRowSelectionRefused);
    EXPECT_EQ(SelectRows(pairs, kModeQuick, RowRequest{}, &rows, &failure), kRowSelectionRefused);
}

// Accurate rows spread over the chart: ten far corners among a crowd near the middle are the
// ten rows chosen, whatever their place in the file.
TEST(PatchSelectionTest, SelectRowsAccurateRowsReachTheChartsExtremes) {
    std::vector<MeasurementPair> pairs;
    const std::vector<std::array<double, 3>> corners = {
        {95, 0, 0},   {5, 0, 0},    {50, 70, 0},    {50, -70, 0},  {50, 0, 80},
        {50, 0, -80}, {80, 50, 60}, {20, -40, -50}, {70, -60, 70}, {30, 60, -60}};
    std::vector<int32_t> expected;
    for (int i = 0; i < 290; ++i) {
        const double wobble = (i % 17) * 0.1;
        pairs.push_back(Pair({50 + wobble, wobble, -wobble}, {51, 0, 0}));
        if (i % 29 == 3) {
            expected.push_back(static_cast<int32_t>(pairs.size()));
            pairs.push_back(Pair(corners[expected.size() - 1], {50, 0, 0}));
        }
    }
    ASSERT_EQ(expected.size(), 10u);
    EXPECT_EQ(Select(pairs, kModeAccurate, {RowRequest::Kind::kCount, 10}), expected);
    const std::vector<int32_t> eleven =
        Select(pairs, kModeAccurate, {RowRequest::Kind::kCount, 11});
    EXPECT_EQ(eleven.size(), 11u);
    EXPECT_TRUE(std::includes(eleven.begin(), eleven.end(), expected.begin(), expected.end()));
}

// Spot rows: the largest differences, each with its own neighbourhood of the table.
TEST(PatchSelectionTest, SelectRowsSpotRowsDifferMostAndLieApart) {
    std::vector<MeasurementPair> pairs;
    // Differences of 10, 9, 8, 1 ... in lightness at L 50, where CIEDE2000 equals them.
    pairs.push_back(Pair({60, 0, 0}, {50, 0, 0}));          // 0: 10, at (50, 0, 0)
    pairs.push_back(Pair({59.5, 5, 0}, {50.5, 5, 0}));      // 1: 9, 5 from row 0
    pairs.push_back(Pair({58, 0, 40}, {50, 0, 40}));        // 2: 8, far from both
    pairs.push_back(Pair({55.5, 0, 11.5}, {50, 0, 11.5}));  // 3: 5.5, 11.5 from row 0
    for (int i = 0; i < 300; ++i) {
        pairs.push_back(Pair({50.5, -60, -60}, {49.5, -60, -60}));  // 1 each, all alike
    }
    EXPECT_EQ(Select(pairs, kModeSpot, {RowRequest::Kind::kCount, 2}),
              (std::vector<int32_t>{0, 2}));
    // Only three places lie 12 apart: fewer rows than asked.
    EXPECT_EQ(Select(pairs, kModeSpot, {RowRequest::Kind::kCount, 5}),
              (std::vector<int32_t>{0, 2, 4}));
}

// What a refusal must leave as it was.
void Mark(AdjustWork* work) {
    // Puts recognisable values in both modes' parts of the record, so that an unwanted write to
    // either shows.
    work->accuratePatchCount = work->accurateTargetCount = work->accuratePrinterCount = 2;
    work->accurateAdjustedCount = 0;
    work->accurateTargetLab[0] = {1, 2, 3};
    work->spotCount = work->spotTargetCount = work->spotPrinterCount = 1;
    work->spotEntries[0].cmyk = {1, 2, 3, 4};
}

void ExpectMarked(const AdjustWork& work) {
    EXPECT_EQ(work.accuratePatchCount, 2);
    EXPECT_EQ(work.accurateTargetLab[0], (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(work.spotCount, 1);
    EXPECT_EQ(work.spotEntries[0].cmyk, (std::array<int32_t, 4>{1, 2, 3, 4}));
}

std::vector<MeasurementPair> ThreePairs() {
    std::vector<MeasurementPair> pairs = {
        Pair({95, 0.5, -2}, {94, 1, -1}, {0, 0, 0, 0}),
        Pair({55, -37, -50}, {56.5, -35, -48}, {100, 0, 0, 0}),
        Pair({60.7, 50.7, -6.7}, {61, 49, -6}, {0, 70.196, 10.5, 0}),
    };
    for (size_t i = 0; i < pairs.size(); ++i) {
        // Every pair gets an adjusted colour and a patch index of 0 or more, so the same pairs can
        // be stored with or without adjusted colours.
        pairs[i].adjusted = {pairs[i].printer[0] - 0.5, pairs[i].printer[1], 0};
        pairs[i].patch[2] = static_cast<int32_t>(i);
    }
    return pairs;
}

// The record filled from pairs must be what a data file of the same rows fills: written out
// and read into a second record, every field and the report agree.
TEST(PatchSelectionTest, StorePairsInRecordFillsTheRecordAsADataFileWould) {
    const std::vector<MeasurementPair> pairs = ThreePairs();
    const std::vector<int32_t> rows = {2, 0};
    TestFolder folder;
    for (int32_t mode : {kModeAccurate, kModeSpot}) {
        for (bool adjusted : {false, true}) {
            SCOPED_TRACE(std::to_string(mode) + (adjusted ? " with adjusted" : ""));
            auto work = std::make_unique<AdjustWork>();
            Mark(work.get());
            MeasurementFileReport report;
            ASSERT_EQ(StorePairsInRecord(work.get(), mode, pairs, rows, adjusted, &report), 0)
                << report.reason;
            const bool accurate = mode == kModeAccurate;
            EXPECT_EQ(accurate ? report.labRevN : report.pointRevN, adjusted ? 2 : 1);
            EXPECT_EQ(accurate ? report.labRevK : report.pointRevK, 2);
            EXPECT_EQ(accurate ? report.labRevRows : report.pointRevRows, 2);
            if (accurate) {
                EXPECT_EQ(work->accurateTargetLab[0], (std::array<float, 3>{60.7f, 50.7f, -6.7f}));
                EXPECT_EQ(work->accuratePrinterLab[1], (std::array<float, 3>{94, 1, -1}));
                EXPECT_EQ(work->spotCount, 1) << "the other mode's rows are left alone";
            } else {
                EXPECT_EQ(work->spotEntries[0].cmyk, (std::array<int32_t, 4>{0, 70, 11, 0}))
                    << "CMYK rounded to whole percent";
                EXPECT_EQ(work->spotEntries[1].targetLab, pairs[0].target);
                EXPECT_EQ(work->accuratePatchCount, 2);
            }

            const MeasurementFileLayout layout{RecordLabRevSection(*work),
                                               RecordPointRevSection(*work)};
            const std::string path = folder.File("data.txt");
            Failure failure;
            ASSERT_EQ(WriteMeasurementFile(*work, path, layout, &failure, OnExisting::kReplace), 0)
                << failure.reason;
            auto back = std::make_unique<AdjustWork>();
            MeasurementFileReport read;
            ASSERT_EQ(ReadMeasurementFile(back.get(), path, &read), 0) << read.reason;
            if (accurate) {
                EXPECT_EQ(read.labRevN, report.labRevN);
                EXPECT_EQ(back->accurateAdjustedCount, work->accurateAdjustedCount);
                for (size_t i = 0; i < 2; ++i) {
                    for (size_t c = 0; c < 3; ++c) {
                        EXPECT_NEAR(back->accurateTargetLab[i][c], work->accurateTargetLab[i][c],
                                    1e-5);
                        EXPECT_NEAR(back->accurateAdjustedLab[i][c],
                                    work->accurateAdjustedLab[i][c], 1e-5);
                    }
                }
            } else {
                EXPECT_EQ(read.pointRevN, report.pointRevN);
                EXPECT_EQ(back->spotAdjustedCount, work->spotAdjustedCount);
                for (size_t i = 0; i < 2; ++i) {
                    EXPECT_EQ(back->spotEntries[i].cmyk, work->spotEntries[i].cmyk);
                    for (size_t c = 0; c < 3; ++c) {
                        EXPECT_NEAR(back->spotEntries[i].printerLab[c],
                                    work->spotEntries[i].printerLab[c], 1e-6);
                        EXPECT_NEAR(back->spotEntries[i].adjustedLab[c],
                                    work->spotEntries[i].adjustedLab[c], 1e-6);
                    }
                }
            }
        }
    }
}

TEST(PatchSelectionTest, StorePairsInRecordRefusalsLeaveTheRecordAsItWas) {
    std::vector<MeasurementPair> pairs = ThreePairs();
    std::vector<MeasurementPair> noAdjusted = pairs;
    noAdjusted[1].patch[2] = -1;
    std::vector<MeasurementPair> badCmyk = pairs;
    badCmyk[2].cmyk[1] = 100.5;
    std::vector<MeasurementPair> badLab = pairs;
    badLab[0].printer[2] = std::nan("");
    const std::vector<int32_t> tooMany(kMeasurementRows + 1, 0);
    struct Case {
        const char* name;
        const std::vector<MeasurementPair>* pairs;
        std::vector<int32_t> rows;
        bool adjusted;
        int32_t mode;
        const char* cause;
    };
    const std::vector<Case> cases = {
        {"NoRows", &pairs, {}, false, kModeAccurate, "no rows"},
        {"TooManyRows", &pairs, tooMany, false, kModeSpot, "257 rows, more than the 256"},
        {"RowNotAPair", &pairs, {0, 3}, false, kModeAccurate, "row 3 is not a pair"},
        {"NoAdjustedColour", &noAdjusted, {0, 1}, true, kModeSpot, "no adjusted colours"},
        {"CmykOutOfRange", &badCmyk, {2}, false, kModeSpot, "CMYK outside 0..100"},
        {"NotANumber", &badLab, {1, 0}, false, kModeAccurate, "not a finite number"},
        {"QuickMode", &pairs, {0}, false, kModeQuick, "accurate or spot mode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto work = std::make_unique<AdjustWork>();
        Mark(work.get());
        MeasurementFileReport report;
        EXPECT_EQ(StorePairsInRecord(work.get(), c.mode, *c.pairs, c.rows, c.adjusted, &report),
                  kRowSelectionRefused);
        EXPECT_NE(report.reason.find(c.cause), std::string::npos) << report.reason;
        ExpectMarked(*work);
    }
}

}  // namespace
}  // namespace vellicor
