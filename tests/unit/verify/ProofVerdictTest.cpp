// Verdicts on small hand-made wedges whose differences are known.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "verify/ProofCriteria.h"
#include "verify/ProofVerdict.h"

namespace vellicor {
namespace {

ProofPatch Patch(std::array<double, 4> cmyk, LabColour aim) {
    ProofPatch p;
    p.cmyk = cmyk;
    p.aim = aim;
    p.proof = aim;
    return p;
}

// A wedge with a patch of every group the shipped sets judge, and plain tints besides, so
// that no group is the whole wedge.
std::vector<ProofPatch> SmallWedge() {
    std::vector<ProofPatch> w = {
        Patch({0, 0, 0, 0}, {95, 0, -2}),        // paper
        Patch({100, 0, 0, 0}, {55, -37, -50}),   // solids
        Patch({0, 100, 0, 0}, {48, 74, -3}),     //
        Patch({0, 0, 100, 0}, {89, -5, 93}),     //
        Patch({0, 0, 0, 100}, {16, 0, 0}),       //
        Patch({100, 100, 0, 0}, {24, 22, -46}),  // overprints
        Patch({0, 100, 100, 0}, {47, 68, 48}),   //
        Patch({100, 0, 100, 0}, {50, -65, 27}),  //
        Patch({20, 12, 12, 0}, {78, 0, 0.5}),    // greys
        Patch({40, 27, 27, 0}, {62, 0.5, 0.5}),  //
        Patch({80, 65, 65, 0}, {33, 0, 0}),      //
    };
    for (int i = 1; i <= 12; ++i) {
        const double tint = 8.0 * i;
        w.push_back(Patch({tint, 0, tint / 2, 0}, {90.0 - 3.0 * i, -2.0 * i, 1.0 * i}));
    }
    return w;
}

TEST(ProofVerdictTest, GroupsAreRecognisedByTheirCmyk) {
    struct Case {
        std::array<double, 4> cmyk;
        PatchGroup group;
        bool in;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, PatchGroup::kPaper, true},
        {{0.4, 0, 0, 0}, PatchGroup::kPaper, true},
        {{1, 0, 0, 0}, PatchGroup::kPaper, false},
        {{100, 0, 0, 0}, PatchGroup::kSolids, true},
        {{0, 0, 0, 100}, PatchGroup::kSolids, true},
        {{0, 0, 0, 100}, PatchGroup::kPrimaries, false},
        {{0, 99.6, 0, 0}, PatchGroup::kPrimaries, true},
        {{100, 100, 0, 0}, PatchGroup::kSolids, false},
        {{100, 100, 0, 0}, PatchGroup::kOverprints, true},
        {{0, 100, 100, 100}, PatchGroup::kOverprints, false},
        {{100, 100, 100, 0}, PatchGroup::kOverprints, false},
        {{20, 12, 12, 0}, PatchGroup::kGreys, true},
        {{100, 85, 85, 0}, PatchGroup::kGreys, true},
        {{40, 40, 40, 0}, PatchGroup::kGreys, false},  // equal CMY is no grey-balance patch
        {{10, 40, 40, 0}, PatchGroup::kGreys, false},
        {{20, 12, 12, 10}, PatchGroup::kGreys, false},
        {{20, 12, 14, 0}, PatchGroup::kGreys, false},
        {{37, 0, 12, 50}, PatchGroup::kAll, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PatchGroupWord(c.group));
        SCOPED_TRACE(std::to_string(c.cmyk[0]) + " " + std::to_string(c.cmyk[1]) + " " +
                     std::to_string(c.cmyk[2]) + " " + std::to_string(c.cmyk[3]));
        EXPECT_EQ(InGroup(c.cmyk, c.group), c.in);
    }
}

TEST(ProofVerdictTest, EachMetricMeasuresItsOwnPartOfTheDifference) {
    struct Case {
        ProofMetric metric;
        LabColour aim;
        LabColour proof;
        double want;
    };
    const double turn = 10.0 * M_PI / 180.0;
    const Case cases[] = {
        // The first pair of Sharma, Wu and Dalal's CIEDE2000 test data.
        {ProofMetric::kDeltaE00, {50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
        {ProofMetric::kDeltaEab, {50, 10, 10}, {50, 13, 14}, 5.0},
        {ProofMetric::kDeltaEab, {50, 0, 0}, {62, 0, 0}, 12.0},
        {ProofMetric::kDeltaL, {50, 0, 0}, {47.5, 30, 30}, 2.5},
        // Chromaticness leaves lightness out.
        {ProofMetric::kDeltaCh, {50, 10, 10}, {80, 13, 14}, 5.0},
        // A turn of the hue at the same chroma is all hue; a change of chroma along the hue
        // is none.
        {ProofMetric::kDeltaHab,
         {50, 50, 0},
         {50, 50 * std::cos(turn), 50 * std::sin(turn)},
         2 * 50 * std::sin(turn / 2)},
        {ProofMetric::kDeltaHab, {50, 30, 40}, {60, 36, 48}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(MetricWord(c.metric));
        EXPECT_NEAR(MetricOf(c.metric, c.aim, c.proof), c.want, 1e-4);
    }
}

TEST(ProofVerdictTest, StatisticsAreTakenOverTheGroupAndNameThePatchesBeyondTheLimit) {
    // Twenty tints whose lightness is off by 1, 2, ... 20.
    std::vector<ProofPatch> patches;
    for (int i = 1; i <= 20; ++i) {
        ProofPatch p = Patch({static_cast<double>(i), 0, 0, 0}, {50, 0, 0});
        p.id = std::to_string(i);
        p.proof.l += i;
        patches.push_back(p);
    }
    struct Case {
        ProofStatistic statistic;
        double limit;
        double value;
        bool passed;
        std::vector<std::string> over;  // worst first
    };
    const Case cases[] = {
        {ProofStatistic::kMean,
         10.5,
         10.5,
         true,
         {"20", "19", "18", "17", "16", "15", "14", "13", "12", "11"}},
        {ProofStatistic::kMean,
         10.4,
         10.5,
         false,
         {"20", "19", "18", "17", "16", "15", "14", "13", "12", "11"}},
        {ProofStatistic::kMax, 20, 20, true, {}},
        {ProofStatistic::kP95, 19, 19, true, {"20"}},  // nearest rank: the 19th of 20
        {ProofStatistic::kP95, 18.5, 19, false, {"20", "19"}},
        {ProofStatistic::kEach, 17, 20, false, {"20", "19", "18"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(StatisticWord(c.statistic)) + " " + std::to_string(c.limit));
        CriteriaSet set;
        set.name = "test";
        ProofCriterion criterion;
        criterion.name = "lightness";
        criterion.metric = ProofMetric::kDeltaL;
        criterion.statistic = c.statistic;
        criterion.limit = c.limit;
        set.criteria = {criterion};
        const ProofVerification v = VerifyProof(patches, set);
        ASSERT_EQ(v.results.size(), 1u);
        const CriterionResult& r = v.results[0];
        EXPECT_EQ(r.patches, 20);
        EXPECT_DOUBLE_EQ(r.value, c.value);
        EXPECT_EQ(r.passed, c.passed);
        EXPECT_EQ(v.passed, c.passed);
        std::vector<std::string> over;
        for (const int32_t i : r.over) {
            over.push_back(patches[static_cast<size_t>(i)].id);
        }
        EXPECT_EQ(over, c.over);
    }
}

TEST(ProofVerdictTest, NamedPatchesAreFoundByCmykOrIdAndAMissingGroupFails) {
    std::vector<ProofPatch> patches = SmallWedge();
    patches[3].id = "Y100";
    patches[3].proof.b -= 6;
    const char* text =
        "name: named\n"
        "criterion: yellow by id | id Y100 | dEab | each | 5\n"
        "criterion: yellow by cmyk | cmyk 0 0 100 0, 100 100 0 0 | dEab | max | 7\n"
        "criterion: nothing there | cmyk 50 50 50 50 | dE00 | max | 3\n";
    CriteriaSet set;
    Failure report;
    ASSERT_EQ(ParseCriteriaSet(text, &set, &report), 0) << report.reason;
    const ProofVerification v = VerifyProof(patches, set);
    ASSERT_EQ(v.results.size(), 3u);
    EXPECT_EQ(v.results[0].patches, 1);
    EXPECT_FALSE(v.results[0].passed);
    EXPECT_DOUBLE_EQ(v.results[0].value, 6.0);
    EXPECT_EQ(v.results[1].patches, 2);
    EXPECT_TRUE(v.results[1].passed);
    EXPECT_EQ(v.results[2].patches, 0);
    EXPECT_FALSE(v.results[2].passed);
    EXPECT_NE(v.results[2].note.find("C 50 M 50 Y 50 K 50"), std::string::npos);
    EXPECT_FALSE(v.passed);
    ASSERT_FALSE(v.worst.empty());
    EXPECT_EQ(v.worst[0], 3);
}

TEST(ProofVerdictTest, AProofEqualToItsAimPassesEveryShippedSet) {
    const std::vector<ProofPatch> wedge = SmallWedge();
    for (const ShippedCriteria& shipped : ShippedCriteriaSets()) {
        SCOPED_TRACE(std::string(shipped.id));
        CriteriaSet set;
        Failure report;
        ASSERT_EQ(FindCriteriaSet(std::string(shipped.id), &set, &report), 0) << report.reason;
        const ProofVerification v = VerifyProof(wedge, set);
        EXPECT_TRUE(v.passed);
        for (const CriterionResult& r : v.results) {
            EXPECT_TRUE(r.passed) << r.criterion.name << " " << r.note;
            EXPECT_GT(r.patches, 0) << r.criterion.name;
            EXPECT_EQ(r.value, 0.0) << r.criterion.name;
        }
        EXPECT_EQ(v.deltaE00.max, 0.0);
    }
}

TEST(ProofVerdictTest, OnlyThePaperOffBy4DeltaE00FailsExactlyThePaperCriteria) {
    std::vector<ProofPatch> wedge = SmallWedge();
    // Paper more yellow, by b* chosen so that the difference is 4 in CIEDE2000.
    ProofPatch& paper = wedge[0];
    double low = 0;
    double high = 10;
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        const LabColour shifted{paper.aim.l, paper.aim.a, paper.aim.b + mid};
        (DeltaE2000(paper.aim, shifted) < 4.0 ? low : high) = mid;
    }
    paper.proof.b = paper.aim.b + (low + high) / 2;
    ASSERT_NEAR(DeltaE2000(paper.aim, paper.proof), 4.0, 1e-9);
    for (const ShippedCriteria& shipped : ShippedCriteriaSets()) {
        SCOPED_TRACE(std::string(shipped.id));
        CriteriaSet set;
        Failure report;
        ASSERT_EQ(FindCriteriaSet(std::string(shipped.id), &set, &report), 0) << report.reason;
        const ProofVerification v = VerifyProof(wedge, set);
        EXPECT_FALSE(v.passed);
        int failed = 0;
        for (const CriterionResult& r : v.results) {
            const bool paperCriterion = r.criterion.patches == PatchGroup::kPaper;
            EXPECT_EQ(r.passed, !paperCriterion) << r.criterion.name << " " << r.value;
            failed += r.passed ? 0 : 1;
            if (paperCriterion) {
                EXPECT_EQ(r.over, std::vector<int32_t>{0});
            }
        }
        EXPECT_GE(failed, 1);
        EXPECT_DOUBLE_EQ(v.deltaE00.max, 4.0);
        EXPECT_EQ(v.worst.front(), 0);
    }
}

TEST(ProofVerdictTest, GreysAndPrimariesFailOnTheirOwnMetric) {
    // A cast in the greys that leaves every patch within the all-patches limits, and a hue
    // turn of the cyan solid that stays within the solids' dE00.
    std::vector<ProofPatch> wedge = SmallWedge();
    for (ProofPatch& p : wedge) {
        if (InGroup(p.cmyk, PatchGroup::kGreys)) {
            p.proof.a += 2.4;
            p.proof.b += 1.0;
        }
    }
    CriteriaSet set;
    Failure report;
    ASSERT_EQ(FindCriteriaSet("iso12647-7-2016", &set, &report), 0) << report.reason;
    ProofVerification v = VerifyProof(wedge, set);
    for (const CriterionResult& r : v.results) {
        const bool greyMean = r.criterion.patches == PatchGroup::kGreys &&
                              r.criterion.statistic == ProofStatistic::kMean;
        EXPECT_EQ(r.passed, !greyMean) << r.criterion.name << " " << r.value;
    }

    wedge = SmallWedge();
    ProofPatch& cyan = wedge[1];
    const double chroma = std::hypot(cyan.aim.a, cyan.aim.b);
    const double hue = std::atan2(cyan.aim.b, cyan.aim.a) + 3.5 / chroma;
    cyan.proof.a = chroma * std::cos(hue);
    cyan.proof.b = chroma * std::sin(hue);
    ASSERT_GT(DeltaHueAb(cyan.aim, cyan.proof), 2.5);
    ASSERT_LT(DeltaE2000(cyan.aim, cyan.proof), 3.0);
    v = VerifyProof(wedge, set);
    for (const CriterionResult& r : v.results) {
        const bool hueOfPrimaries = r.criterion.metric == ProofMetric::kDeltaHab;
        EXPECT_EQ(r.passed, !hueOfPrimaries) << r.criterion.name << " " << r.value;
    }
}

}  // namespace
}  // namespace vellicor
