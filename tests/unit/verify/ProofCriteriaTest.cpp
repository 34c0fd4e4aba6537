// Criteria files: the shipped sets, what a file may say, and what is refused with its line.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fixtures/TempDir.h"
#include "verify/ProofCriteria.h"

namespace vellicor {
namespace {

using fixtures::TempDir;

TEST(ProofCriteriaTest, EveryShippedSetReadsAndNamesItsSource) {
    ASSERT_GE(ShippedCriteriaSets().size(), 4u);
    EXPECT_EQ(ShippedCriteriaSets()[0].id, "iso12647-7-2016");
    for (const ShippedCriteria& shipped : ShippedCriteriaSets()) {
        SCOPED_TRACE(std::string(shipped.id));
        CriteriaSet set;
        Failure report;
        ASSERT_EQ(ParseCriteriaSet(shipped.text, &set, &report), 0) << report.reason;
        EXPECT_FALSE(set.name.empty());
        EXPECT_FALSE(set.source.empty());
        EXPECT_FALSE(set.criteria.empty());
        // Each figure's origin is written beside it.
        EXPECT_NE(std::string(shipped.text).find("https://"), std::string::npos);
    }
}

TEST(ProofCriteriaTest, TheContractProofSetHoldsTheStandardsFigures) {
    CriteriaSet set;
    Failure report;
    ASSERT_EQ(FindCriteriaSet("iso12647-7-2016", &set, &report), 0) << report.reason;
    struct Want {
        PatchGroup patches;
        ProofMetric metric;
        ProofStatistic statistic;
        double limit;
    };
    const Want want[] = {
        {PatchGroup::kPaper, ProofMetric::kDeltaE00, ProofStatistic::kEach, 3.0},
        {PatchGroup::kAll, ProofMetric::kDeltaE00, ProofStatistic::kMean, 2.5},
        {PatchGroup::kAll, ProofMetric::kDeltaE00, ProofStatistic::kMax, 5.0},
        {PatchGroup::kSolids, ProofMetric::kDeltaE00, ProofStatistic::kEach, 3.0},
        {PatchGroup::kPrimaries, ProofMetric::kDeltaHab, ProofStatistic::kEach, 2.5},
        {PatchGroup::kGreys, ProofMetric::kDeltaCh, ProofStatistic::kMean, 2.0},
        {PatchGroup::kGreys, ProofMetric::kDeltaCh, ProofStatistic::kMax, 3.5},
    };
    ASSERT_EQ(set.criteria.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(set.criteria[i].name);
        EXPECT_EQ(set.criteria[i].patches, want[i].patches);
        EXPECT_EQ(set.criteria[i].metric, want[i].metric);
        EXPECT_EQ(set.criteria[i].statistic, want[i].statistic);
        EXPECT_DOUBLE_EQ(set.criteria[i].limit, want[i].limit);
    }
}

TEST(ProofCriteriaTest, NamedPatchesAndCommentsAreRead) {
    const char* text =
        "# a set of my own\n"
        "\n"
        "name: House proof\r\n"
        "source: our own tolerances\n"
        "  criterion:  Reds | cmyk 0 100 100 0, 0 70 70 0 | dE00 | max | 2\n"
        "criterion: Patches by id | id A1, B7 | dL | mean | 1.5\n";
    CriteriaSet set;
    Failure report;
    ASSERT_EQ(ParseCriteriaSet(text, &set, &report), 0) << report.reason;
    EXPECT_EQ(set.name, "House proof");
    ASSERT_EQ(set.criteria.size(), 2u);
    EXPECT_EQ(set.criteria[0].cmyk.size(), 2u);
    EXPECT_DOUBLE_EQ(set.criteria[0].cmyk[1][1], 70.0);
    EXPECT_EQ(set.criteria[0].line, 5);
    EXPECT_EQ(PatchesText(set.criteria[0]), "cmyk C 0 M 100 Y 100 K 0, C 0 M 70 Y 70 K 0");
    EXPECT_EQ(set.criteria[1].ids, (std::vector<std::string>{"A1", "B7"}));
    EXPECT_EQ(set.criteria[1].metric, ProofMetric::kDeltaL);
}

TEST(ProofCriteriaTest, MalformedSetsAreRefusedWithTheirLine) {
    struct Case {
        std::string text;
        int32_t line;
        std::string says;
    };
    const std::string head = "name: n\n";
    const Case cases[] = {
        {"criterion: a | all | dE00 | max | 3\n", 0, "no 'name:'"},
        {head, 0, "no criterion"},
        {head + "criterion: a | all | dE00 | max\n", 2, "five fields"},
        {head + "criterion: | all | dE00 | max | 3\n", 2, "needs a name"},
        {head + "criterion: a | everything | dE00 | max | 3\n", 2, "unknown patches 'everything'"},
        {head + "criterion: a | paper 1 | dE00 | max | 3\n", 2, "takes no list"},
        {head + "criterion: a | cmyk | dE00 | max | 3\n", 2, "needs a list"},
        {head + "criterion: a | cmyk 0 0 0 | dE00 | max | 3\n", 2, "four percentages"},
        {head + "criterion: a | cmyk 0 0 0 101 | dE00 | max | 3\n", 2, "four percentages"},
        {head + "criterion: a | cmyk 0 0 0 0 0 | dE00 | max | 3\n", 2, "four percentages"},
        {head + "criterion: a | id A B | dE00 | max | 3\n", 2, "one word"},
        {head + "criterion: a | all | dE94 | max | 3\n", 2, "unknown metric 'dE94'"},
        {head + "criterion: a | all | dE00 | median | 3\n", 2, "unknown statistic 'median'"},
        {head + "criterion: a | all | dE00 | max | 0\n", 2, "above 0"},
        {head + "criterion: a | all | dE00 | max | -1\n", 2, "above 0"},
        {head + "criterion: a | all | dE00 | max | 1e400\n", 2, "above 0"},
        {head + "criterion: a | all | dE00 | max | 3,5\n", 2, "above 0"},
        {head + "criterion: a | all | dE00 | max | nan\n", 2, "above 0"},
        {head + "name: again\n", 2, "second 'name'"},
        {head + "limit: 3\n", 2, "unknown statement 'limit'"},
        {head + "just words\n", 2, "expected 'name:'"},
        {head + "source:\n", 2, "needs a text"},
        {head + "criterion: a\x01b | all | dE00 | max | 3\n", 2, "control characters"},
        {head + "criterion: " + std::string(2000, 'x') + " | all | dE00 | max | 3\n", 2,
         "longer than"},
        {head + std::string(1, '\0'), 0, "not a text file"},
        {std::string(kCriteriaMaxBytes + 1, '#'), 0, "larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        CriteriaSet set;
        set.name = "untouched";
        Failure report;
        EXPECT_EQ(ParseCriteriaSet(c.text, &set, &report), kDataFileInvalid);
        EXPECT_EQ(report.status, kDataFileInvalid);
        EXPECT_EQ(report.line, c.line);
        EXPECT_NE(report.reason.find(c.says), std::string::npos) << report.reason;
        EXPECT_EQ(set.name, "untouched");
    }
    std::string many = head;
    for (size_t i = 0; i <= kCriteriaMaxCount; ++i) {
        many += "criterion: a | all | dE00 | max | 3\n";
    }
    CriteriaSet set;
    Failure report;
    EXPECT_EQ(ParseCriteriaSet(many, &set, &report), kDataFileInvalid);
    EXPECT_NE(report.reason.find("more than"), std::string::npos);
}

TEST(ProofCriteriaTest, AUsersSetIsFoundByNameAndAnyFileByPath) {
    const TempDir dir;
    ASSERT_EQ(setenv("XDG_DATA_HOME", dir.path().c_str(), 1), 0);
    std::filesystem::create_directories(dir.path() / "vellicor" / "criteria");
    std::ofstream(dir.path() / "vellicor" / "criteria" / "house.criteria")
        << "name: House\ncriterion: a | all | dE00 | max | 3\n";
    std::ofstream(dir.File("loose.txt")) << "name: Loose\ncriterion: a | all | dE00 | max | 3\n";
    std::ofstream(dir.File("broken.txt")) << "name: Broken\ncriterion: a | all\n";

    CriteriaSet set;
    Failure report;
    ASSERT_EQ(FindCriteriaSet("house", &set, &report), 0) << report.reason;
    EXPECT_EQ(set.name, "House");
    ASSERT_EQ(FindCriteriaSet(dir.File("loose.txt"), &set, &report), 0) << report.reason;
    EXPECT_EQ(set.name, "Loose");
    ASSERT_EQ(FindCriteriaSet("g7-colorspace", &set, &report), 0) << report.reason;
    EXPECT_EQ(set.name, "G7 Colorspace proof");

    EXPECT_EQ(FindCriteriaSet(dir.File("broken.txt"), &set, &report), kDataFileInvalid);
    EXPECT_NE(report.reason.find("broken.txt:2: a criterion has five fields"), std::string::npos)
        << report.reason;
    EXPECT_EQ(FindCriteriaSet("nosuchset", &set, &report), kDataFileCannotOpen);
    EXPECT_NE(report.reason.find("iso12647-7-2016"), std::string::npos) << report.reason;
    EXPECT_NE(report.reason.find(UserCriteriaFolder()), std::string::npos) << report.reason;
    EXPECT_EQ(FindCriteriaSet(dir.File("missing.txt"), &set, &report), kDataFileCannotOpen);
    EXPECT_NE(report.reason.find("missing.txt"), std::string::npos);
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace vellicor
