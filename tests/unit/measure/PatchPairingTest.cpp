// Pairing target, printer and adjusted patches: by id, by CMYK, with repeats, gaps and files
// that disagree.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CgatsTestSupport.h"
#include "measure/PatchPairing.h"

namespace vellicor {
namespace {

struct Row {
    const char* id;
    std::array<double, 4> cmyk;
    double lightness;
};

// A file of patches whose a* and b* are 0; `ids` false for a file without SAMPLE_ID.
CgatsData Chart(const std::vector<Row>& rows, bool ids = true) {
    CgatsData data;
    data.hasSampleId = ids;
    int32_t line = 10;
    for (const Row& row : rows) {
        CgatsPatch patch;
        patch.id = ids ? row.id : "";
        patch.cmyk = row.cmyk;
        patch.lab = {row.lightness, 0, 0};
        patch.line = line++;
        data.patches.push_back(patch);
    }
    return data;
}

const std::vector<Row> kTarget = {
    {"1", {0, 0, 0, 0}, 95},
    {"2", {0, 100, 0, 0}, 48},
    {"3", {10.196, 0, 0, 0}, 91},
    {"4", {0, 0, 0, 100}, 17},
};

std::vector<double> Lightness(const std::vector<MeasurementPair>& pairs, int file) {
    std::vector<double> values;
    for (const MeasurementPair& pair : pairs) {
        values.push_back(file == 0   ? pair.target[0]
                         : file == 1 ? pair.printer[0]
                                     : pair.adjusted[0]);
    }
    return values;
}

TEST(PatchPairingTest, ByIdInTheTargetOrderWithWhatIsLeftOver) {
    const CgatsData target =
        Chart({kTarget[0], kTarget[1], kTarget[2], kTarget[3], {"5", {50, 50, 50, 50}, 30}});
    const CgatsData printer = Chart({{"4", {0, 0, 0, 100}, 18},
                                     {"9", {20, 20, 20, 20}, 60},
                                     {"2", {0, 100, 0, 0}, 49},
                                     {"3", {10.2, 0, 0, 0}, 92},
                                     {"1", {0, 0, 0, 0}, 96}});
    std::vector<MeasurementPair> pairs;
    PairingReport report;
    ASSERT_EQ(PairPatches(target, printer, nullptr, PairingKey::kAuto, &pairs, &report), 0)
        << report.reason;
    EXPECT_TRUE(report.byId);
    EXPECT_EQ(Lightness(pairs, 0), (std::vector<double>{95, 48, 91, 17}));
    EXPECT_EQ(Lightness(pairs, 1), (std::vector<double>{96, 49, 92, 18}));
    EXPECT_EQ(pairs[2].patch, (std::array<int32_t, 3>{2, 3, -1}));
    EXPECT_EQ(pairs[3].id, "4");
    EXPECT_EQ(report.unmatched[0], (std::vector<int32_t>{4}));
    EXPECT_EQ(report.unmatched[1], (std::vector<int32_t>{1}));
    EXPECT_TRUE(report.duplicates.empty());
}

// Ids that are only row numbers of two different charts: the CMYK tells.
TEST(PatchPairingTest, IdsNamingDifferentCmykAreRefusedUnlessPairedByCmyk) {
    const CgatsData target = Chart(kTarget);
    const CgatsData printer = Chart({{"1", {0, 0, 0, 0}, 96},
                                     {"2", {0, 0, 0, 100}, 18},
                                     {"3", {0, 100, 0, 0}, 49},
                                     {"4", {10.2, 0, 0, 0}, 92}});
    std::vector<MeasurementPair> pairs(1);
    pairs[0].id = "kept";
    PairingReport report;
    EXPECT_EQ(PairPatches(target, printer, nullptr, PairingKey::kAuto, &pairs, &report),
              kPatchPairingRefused);
    EXPECT_NE(report.reason.find("SAMPLE_ID '2' is C 0 M 100 Y 0 K 0 in the target file (line "
                                 "11) and C 0 M 0 Y 0 K 100 in the printer file (line 11); 3 "
                                 "ids disagree"),
              std::string::npos)
        << report.reason;
    EXPECT_NE(report.reason.find("pair them by CMYK"), std::string::npos);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].id, "kept");

    ASSERT_EQ(PairPatches(target, printer, nullptr, PairingKey::kCmyk, &pairs, &report), 0)
        << report.reason;
    EXPECT_FALSE(report.byId);
    EXPECT_EQ(Lightness(pairs, 1), (std::vector<double>{96, 49, 92, 18}));
}

// 10.196 and 10.2 differ by less than 0.01 %; 10.0 and 10.02 by more.
TEST(PatchPairingTest, ByCmykWithinTheToleranceWhenAFileHasNoIds) {
    const CgatsData target = Chart({kTarget[2], {"5", {10.0, 0, 0, 0}, 90}, kTarget[0]});
    const CgatsData printer = Chart(
        {{"", {0, 0, 0, 0}, 96}, {"", {10.02, 0, 0, 0}, 89}, {"", {10.2, 0, 0, 0}, 92}}, false);
    std::vector<MeasurementPair> pairs;
    PairingReport report;
    ASSERT_EQ(PairPatches(target, printer, nullptr, PairingKey::kAuto, &pairs, &report), 0);
    EXPECT_FALSE(report.byId);
    EXPECT_EQ(report.keyNote, "the printer file has no SAMPLE_ID");
    EXPECT_EQ(Lightness(pairs, 1), (std::vector<double>{92, 96}));
    EXPECT_EQ(pairs[0].id, "3") << "the target's id stays with the pair";
    EXPECT_EQ(report.unmatched[0], (std::vector<int32_t>{1}));
    EXPECT_EQ(report.unmatched[1], (std::vector<int32_t>{1}));
}

// Charts repeat patches (paper, greys): by CMYK the repeats of each file are averaged.
TEST(PatchPairingTest, RepeatedCmykIsAveragedAndReported) {
    const CgatsData target =
        Chart({{"", {0, 0, 0, 0}, 95}, {"", {0, 100, 0, 0}, 48}, {"", {0, 0, 0, 0}, 94}}, false);
    const CgatsData printer = Chart({{"", {0, 100, 0, 0}, 50},
                                     {"", {0, 0, 0, 0}, 96},
                                     {"", {0, 0, 0, 0.005}, 97},
                                     {"", {0, 100, 0, 0}, 52}},
                                    false);
    std::vector<MeasurementPair> pairs;
    PairingReport report;
    ASSERT_EQ(PairPatches(target, printer, nullptr, PairingKey::kAuto, &pairs, &report), 0);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_DOUBLE_EQ(pairs[0].target[0], 94.5);
    EXPECT_DOUBLE_EQ(pairs[0].printer[0], 96.5);
    EXPECT_EQ(pairs[0].repeats, (std::array<int32_t, 3>{2, 2, 0}));
    EXPECT_DOUBLE_EQ(pairs[1].printer[0], 51);
    ASSERT_EQ(report.duplicates.size(), 3u);
    EXPECT_EQ(report.duplicates[0].file, 0);
    EXPECT_EQ(report.duplicates[0].key, "CMYK C 0 M 0 Y 0 K 0");
    EXPECT_EQ(report.duplicates[0].patches, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(report.duplicates[1].patches, (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(report.duplicates[2].patches, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(report.unmatched[0].empty());
    EXPECT_TRUE(report.unmatched[1].empty());
}

TEST(PatchPairingTest, RepeatedIdsFallBackToCmyk) {
    const CgatsData target = Chart(kTarget);
    const CgatsData printer =
        Chart({{"1", {0, 0, 0, 0}, 96}, {"1", {0, 100, 0, 0}, 49}, {"3", {10.2, 0, 0, 0}, 92}});
    std::vector<MeasurementPair> pairs;
    PairingReport report;
    ASSERT_EQ(PairPatches(target, printer, nullptr, PairingKey::kAuto, &pairs, &report), 0);
    EXPECT_FALSE(report.byId);
    EXPECT_EQ(report.keyNote, "the printer file repeats SAMPLE_ID '1'");
    ASSERT_FALSE(report.duplicates.empty());
    EXPECT_EQ(report.duplicates[0].key, "SAMPLE_ID 1");
    EXPECT_EQ(Lightness(pairs, 1), (std::vector<double>{96, 49, 92}));
    EXPECT_EQ(report.unmatched[0], (std::vector<int32_t>{3}));
}

TEST(PatchPairingTest, WithAnAdjustedFileAPairNeedsAllThree) {
    const CgatsData target = Chart(kTarget);
    const CgatsData printer = Chart(kTarget);
    const CgatsData adjusted = Chart({{"4", {0, 0, 0, 100}, 16}, {"1", {0, 0, 0, 0}, 94.5}});
    for (PairingKey key : {PairingKey::kAuto, PairingKey::kCmyk}) {
        std::vector<MeasurementPair> pairs;
        PairingReport report;
        ASSERT_EQ(PairPatches(target, printer, &adjusted, key, &pairs, &report), 0);
        EXPECT_EQ(report.byId, key == PairingKey::kAuto);
        EXPECT_EQ(Lightness(pairs, 2), (std::vector<double>{94.5, 16}));
        EXPECT_EQ(pairs[1].patch, (std::array<int32_t, 3>{3, 3, 0}));
        EXPECT_EQ(report.unmatched[0], (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(report.unmatched[1], (std::vector<int32_t>{1, 2}));
        EXPECT_TRUE(report.unmatched[2].empty());
    }
}

// Rows exported without CMYK pair by id alone, whatever CMYK the other file gives the id; they
// cannot be paired by CMYK, nor without unique ids.
TEST(PatchPairingTest, AFileWithoutCmykPairsByIdOnly) {
    CgatsData target = Chart({{"1", {0, 0, 0, 0}, 60}, {"2", {0, 0, 0, 0}, 30}});
    target.hasCmyk = false;
    const CgatsData printer = Chart({{"2", {0, 100, 0, 0}, 33}, {"1", {5, 0, 0, 0}, 62}});
    std::vector<MeasurementPair> pairs;
    PairingReport report;
    ASSERT_EQ(PairPatches(target, printer, nullptr, PairingKey::kAuto, &pairs, &report), 0)
        << report.reason;
    EXPECT_TRUE(report.byId);
    EXPECT_EQ(Lightness(pairs, 1), (std::vector<double>{62, 33}));

    EXPECT_EQ(PairPatches(target, printer, nullptr, PairingKey::kCmyk, &pairs, &report),
              kPatchPairingRefused);
    EXPECT_NE(report.reason.find("the target file has no CMYK"), std::string::npos)
        << report.reason;
    CgatsData repeated = Chart({{"1", {0, 0, 0, 0}, 60}, {"1", {0, 0, 0, 0}, 30}});
    repeated.hasCmyk = false;
    EXPECT_EQ(PairPatches(printer, repeated, nullptr, PairingKey::kAuto, &pairs, &report),
              kPatchPairingRefused);
    EXPECT_NE(report.reason.find("the printer file has no CMYK"), std::string::npos)
        << report.reason;
    EXPECT_EQ(pairs.size(), 2u);  // unchanged by the refusals
}

TEST(PatchPairingTest, NothingPairedIsRefused) {
    const CgatsData target = Chart(kTarget);
    const CgatsData printer = Chart({{"7", {33, 0, 0, 0}, 80}});
    std::vector<MeasurementPair> pairs;
    PairingReport report;
    EXPECT_EQ(PairPatches(target, printer, nullptr, PairingKey::kAuto, &pairs, &report),
              kPatchPairingRefused);
    EXPECT_EQ(report.reason,
              "no patch of the target file pairs with the printer file by SAMPLE_ID");
    EXPECT_EQ(report.unmatched[0].size(), 4u);
}

}  // namespace
}  // namespace vellicor
