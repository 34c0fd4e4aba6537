#include "report/ProfileReport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ReportTestSupport.h"

namespace vellicor {
namespace {

using testing::AdjustedPair;
using testing::MakeAdjustedPair;
using testing::RequestFor;

ProfileReport Build(const ReportRequest& request) {
    ProfileReport report;
    Failure failure;
    EXPECT_EQ(BuildProfileReport(request, &report, &failure), kOk) << failure.reason;
    return report;
}

void ShiftEveryNode(LutSlot* slot, int32_t channel, int32_t by) {
    LutTable<LutSlot> table(slot);
    for (int32_t node = 0; node < table.NodeCount(); ++node) {
        table.SetValue(node, channel, table.Value(node, channel) + by);
    }
}

const Swatch& SwatchNamed(const ProfileReport& report, const std::string& name) {
    const auto it = std::find_if(report.swatches.begin(), report.swatches.end(),
                                 [&](const Swatch& s) { return s.name == name; });
    EXPECT_NE(it, report.swatches.end()) << name;
    return *it;
}

TEST(ProfileReportTest, AProfileAgainstItselfShowsNoChangeAnywhere) {
    const AdjustedPair pair = MakeAdjustedPair({}, [](int, LutSlot*) {});
    ASSERT_FALSE(pair.adjusted.empty());
    const ProfileReport report = Build(RequestFor(pair));
    for (const TableReport& t : report.tables) {
        EXPECT_TRUE(t.evaluated);
        EXPECT_EQ(t.gridPoints, 9);
        EXPECT_EQ(t.nodes.count, 6561);
        EXPECT_EQ(t.nodes.max, 0);
        EXPECT_EQ(t.movedNodes.count, 0);
        EXPECT_GT(t.inkLimited.count, 0);
        EXPECT_LT(t.inkLimited.count, 14641);  // the total-ink limit leaves some out
        EXPECT_EQ(t.inkLimited.max, 0);
    }
    EXPECT_GE(report.swatches.size(), 30u);
    for (const Swatch& s : report.swatches) {
        EXPECT_EQ(s.deltaE, 0) << s.name;
    }
    ASSERT_EQ(report.maps.size(), 4u);
    for (const DeltaMap& map : report.maps) {
        EXPECT_EQ(*std::max_element(map.deltaE.begin(), map.deltaE.end()), 0);
    }
    // Cyan, magenta and black darken as they grow.
    for (const InkCurve& curve : report.curves) {
        if (curve.ink != 2) {
            EXPECT_GT(curve.before.front(), curve.before.back() + 10) << curve.ink;
        }
        EXPECT_EQ(curve.before.size(), 21u);
        EXPECT_EQ(curve.before, curve.after);
    }
    EXPECT_EQ(report.summary, "0 of 6,561 nodes moved");
}

TEST(ProfileReportTest, AUniformShiftOfAStarMovesEverySwatchByItAndMeetsTheTargets) {
    const AdjustedPair pair =
        MakeAdjustedPair({}, [](int, LutSlot* slot) { ShiftEveryNode(slot, 1, 3); });
    ReportRequest request = RequestFor(pair);
    // Printers 3 a* short of their targets: the correction should close the gap.
    const LabColour printerA{60, -20, -30};
    const LabColour printerB{45, 40, 10};
    request.patches = {
        {"blue spot", true, {60, 30, 0, 0}, {printerA.l, printerA.a + 3, printerA.b}, printerA},
        {"red spot", true, {0, 70, 60, 0}, {printerB.l, printerB.a + 3, printerB.b}, printerB},
        {"off spot", true, {20, 20, 20, 20}, {50, 10, 10}, {50, 0, 0}},
    };
    const ProfileReport report = Build(request);
    for (const TableReport& t : report.tables) {
        EXPECT_EQ(t.change.nodesChanged, 6561);
        EXPECT_EQ(t.movedNodes.count, 6561);
        EXPECT_GT(t.movedNodes.mean, 0.5);
        EXPECT_LE(t.movedNodes.p95, t.movedNodes.max);
        EXPECT_LE(t.movedNodes.mean, t.movedNodes.p95);
    }
    for (const std::string name : {"C 50", "M 100", "CMY 50", "K 100", "Medium"}) {
        const Swatch& s = SwatchNamed(report, name);
        EXPECT_NEAR(s.after.a - s.before.a, 3, 0.05) << name;
        EXPECT_NEAR(s.after.l - s.before.l, 0, 0.05) << name;
        EXPECT_NEAR(s.after.b - s.before.b, 0, 0.05) << name;
        EXPECT_NEAR(s.deltaE, DeltaE2000(s.before, s.after), 1e-9);
    }
    ASSERT_EQ(report.patches.size(), 3u);
    // Worst after the correction first: the patch that wanted 10 a* and 10 b* gets 3 a*.
    EXPECT_EQ(report.patches[0].patch.name, "off spot");
    EXPECT_GT(report.patches[0].deltaAfter, 5);
    for (size_t i = 1; i < 3; ++i) {
        const PatchResult& p = report.patches[i];
        EXPECT_GT(p.deltaBefore, 1) << p.patch.name;
        EXPECT_LT(p.deltaAfter, 0.1) << p.patch.name;
        EXPECT_NEAR(p.predicted.a, p.patch.printer.a + 3, 0.05);
    }
    EXPECT_EQ(std::count_if(report.swatches.begin(), report.swatches.end(),
                            [](const Swatch& s) { return s.group == "Measured"; }),
              3);
    EXPECT_LT(report.patchMeanAfter, report.patchMeanBefore);
    EXPECT_NE(report.summary.find("6,561 of 6,561 nodes moved, mean "), std::string::npos)
        << report.summary;
    EXPECT_NE(report.summary.find(" delta E00; measured patches: "), std::string::npos)
        << report.summary;
}

TEST(ProfileReportTest, OneMovedNodeShowsWhereItActsAndInItsTableOnly) {
    // The paper-white node of the colorimetric table, 10 L bytes darker.
    const AdjustedPair pair = MakeAdjustedPair({}, [](int table, LutSlot* slot) {
        if (table == 1) {
            LutTable<LutSlot> t(slot);
            t.SetValue(0, 0, t.Value(0, 0) - 10);
        }
    });
    const ProfileReport report = Build(RequestFor(pair));
    EXPECT_EQ(report.tables[0].movedNodes.count, 0);
    EXPECT_EQ(report.tables[2].movedNodes.count, 0);
    EXPECT_EQ(report.tables[1].change.nodesChanged, 1);
    EXPECT_EQ(report.tables[1].movedNodes.count, 1);
    EXPECT_GT(report.tables[1].nodes.max, 2);
    EXPECT_EQ(report.tables[1].nodes.p95, 0);
    // The grid's first cell spans 12.5 % of each ink: the change reaches no further.
    const DeltaMap& noBlack = report.maps[0];
    EXPECT_GT(noBlack.At(0, 0), 2);
    EXPECT_GT(noBlack.At(1, 1), 0);  // 5 % cyan and magenta
    EXPECT_EQ(noBlack.At(3, 0), 0);  // 15 % cyan
    EXPECT_EQ(noBlack.At(20, 20), 0);
    EXPECT_EQ(*std::max_element(report.maps[1].deltaE.begin(), report.maps[1].deltaE.end()), 0);
    for (const InkCurve& curve : report.curves) {
        EXPECT_NEAR(curve.after[0] - curve.before[0], -10 * 100.0 / 255.0, 0.1);
        EXPECT_EQ(curve.after.back(), curve.before.back());
    }
    EXPECT_EQ(SwatchNamed(report, "C 25").deltaE, 0);
    EXPECT_GT(SwatchNamed(report, "C 10").deltaE, 0);
}

TEST(ProfileReportTest, TheIntentChoosesTheTableOfTheSwatchesAndTheSummary) {
    const AdjustedPair pair = MakeAdjustedPair({}, [](int table, LutSlot* slot) {
        if (table == 0) {
            ShiftEveryNode(slot, 2, -4);
        }
    });
    ReportRequest request = RequestFor(pair);
    request.intent = kIntentPerceptual;
    const ProfileReport perceptual = Build(request);
    // LittleCMS scales a version 2 perceptual table to the version 4 reference medium.
    EXPECT_NEAR(SwatchNamed(perceptual, "K 50").after.b - SwatchNamed(perceptual, "K 50").before.b,
                -4, 0.2);
    EXPECT_EQ(perceptual.summary.rfind("6,561 of 6,561 nodes moved", 0), 0u) << perceptual.summary;
    request.intent = kIntentRelativeColorimetric;
    const ProfileReport colorimetric = Build(request);
    EXPECT_EQ(SwatchNamed(colorimetric, "K 50").deltaE, 0);
    EXPECT_EQ(colorimetric.summary, "0 of 6,561 nodes moved");
}

TEST(ProfileReportTest, APatchWithoutCmykIsPlacedWhereTheOriginalGivesItsPrinterColour) {
    const AdjustedPair pair =
        MakeAdjustedPair({}, [](int, LutSlot* slot) { ShiftEveryNode(slot, 0, 5); });
    ReportRequest request = RequestFor(pair);
    // Where the original profile puts 40 % magenta and 20 % black.
    const ProfileReport plain = Build(request);
    ReportRequest probe = RequestFor(pair);
    probe.patches = {{"probe", true, {0, 40, 0, 20}, {}, {}}};
    const LabColour at = [&] {
        const ProfileReport r = Build(probe);
        return SwatchNamed(r, "probe").before;
    }();
    request.patches = {{"patch 1", false, {}, {at.l + 2, at.a, at.b}, at}};
    const ProfileReport report = Build(request);
    ASSERT_EQ(report.patches.size(), 1u);
    const std::array<double, 4> expected{0, 40, 0, 20};
    EXPECT_EQ(report.patches[0].cmyk, expected);
    EXPECT_NEAR(report.patches[0].predicted.l, at.l + 5 * 100.0 / 255.0, 0.05);
    EXPECT_EQ(plain.patches.size(), 0u);
}

TEST(ProfileReportTest, TablesThatShareTheirDataShareTheirFigures) {
    fixtures::GeneratorOptions options;
    options.sharedTables = true;
    const AdjustedPair pair =
        MakeAdjustedPair(options, [](int, LutSlot* slot) { ShiftEveryNode(slot, 1, -2); });
    const ProfileReport report = Build(RequestFor(pair));
    EXPECT_EQ(report.tables[1].change.sharedWith, 0);
    EXPECT_EQ(report.tables[2].change.sharedWith, 0);
    for (const TableReport& t : report.tables) {
        EXPECT_TRUE(t.evaluated);
        EXPECT_EQ(t.movedNodes.count, 6561);
        EXPECT_EQ(t.movedNodes.mean, report.tables[0].movedNodes.mean);
    }
}

TEST(ProfileReportTest, AProfileLittleCmsCannotReadIsRefusedWithTheSide) {
    const AdjustedPair pair = MakeAdjustedPair({}, [](int, LutSlot*) {});
    const std::vector<uint8_t> garbage(400, 0x5A);
    struct Case {
        bool originalBroken;
        const char* side;
    };
    for (const Case c : {Case{true, "the original profile"}, Case{false, "the adjusted profile"}}) {
        ReportRequest request = RequestFor(pair);
        (c.originalBroken ? request.original : request.adjusted) = garbage;
        ProfileReport report;
        Failure failure;
        EXPECT_EQ(BuildProfileReport(request, &report, &failure), kReportCannotEvaluate);
        EXPECT_EQ(failure.status, kReportCannotEvaluate);
        EXPECT_EQ(failure.reason.rfind(c.side, 0), 0u) << failure.reason;
    }
}

TEST(ProfileReportTest, NumbersAreGroupedByThousands) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"},          {999, "999"},           {1000, "1,000"},
        {14641, "14,641"}, {1185921, "1,185,921"}, {-1204, "-1,204"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(GroupedNumber(value), text);
    }
}

}  // namespace
}  // namespace vellicor
