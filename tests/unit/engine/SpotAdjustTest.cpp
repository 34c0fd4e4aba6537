#include "engine/SpotAdjust.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "EngineTestSupport.h"
#include "colour/ColourConversions.h"
#include "engine/LutGrid.h"

namespace vellicor {
namespace {

using test::FillTable;
using test::FillUniformTable;
using test::NewWork;

// Gives one fixed answer and keeps a copy of each question. The list is not cleared between runs,
// so a test can count the questions asked over several tables.
class ScriptedPrompt : public StrongAdjustPrompt {
  public:
    explicit ScriptedPrompt(bool answer) : answer_(answer) {}
    bool AskReduceStrength(const StrongSpotQuestion& q) override {
        questions.push_back(q);
        return answer_;
    }
    std::vector<StrongSpotQuestion> questions;

  private:
    bool answer_;
};

// Grid indices, not ink percentages: on an 11-point table one step is 10 % ink, so C 30 is index
// 3.
struct Node4 {
    int32_t c, m, y, k;
};

// An 11-point table whose nodes are all far (more than 12) from mid grey, except those a test
// places.
class SpotAdjustTest : public testing::Test {
  protected:
    // Bytes {0, 0, 0} lie 128 from kGrey in a* and b* alone, far beyond the reach of 12, so a grey
    // spot changes only nodes that Place has set.
    void SetUp() override {
        work_ = NewWork();
        work_->adjustMode = kModeSpot;
        for (int32_t table = 0; table < 3; ++table) {
            FillUniformTable(work_.get(), table, 11, {0, 0, 0});
        }
        work_->currentTable = 0;
    }

    // The colour is in encoded bytes: L* times 2.55, a* and b* plus 128. Bytes {128, 134, 128} are
    // thus about L* 50.2, a* 6, b* 0.
    void Place(const Node4& at, NodeLab lab, int32_t table = 0) {
        LutTableEditor editor(&work_->lutSlots[static_cast<size_t>(table)]);
        const int32_t i = editor.NodeIndex(at.c, at.m, at.y, at.k);
        editor.SetValue(i, 0, lab.l);
        editor.SetValue(i, 1, lab.a);
        editor.SetValue(i, 2, lab.b);
    }

    // Takes real Lab units, unlike Place. Spots are stored in call order, which matters because
    // the earlier spot wins a tie. First-pass tests can leave the adjusted colour at zero, as that
    // pass uses target minus printer alone.
    void AddSpot(std::array<int32_t, 4> cmyk, std::array<double, 3> target,
                 std::array<double, 3> printer, std::array<double, 3> adjusted = {}) {
        SpotEntry& e = work_->spotEntries[static_cast<size_t>(work_->spotCount++)];
        e.cmyk = cmyk;
        e.targetLab = target;
        e.printerLab = printer;
        e.adjustedLab = adjusted;
    }

    const NodeDelta& At(const Node4& n) const { return work_->deltaGrid.At(n.c, n.m, n.y, n.k); }

    void ExpectDelta(const Node4& n, int32_t dL, int32_t da, int32_t db) const {
        EXPECT_EQ(At(n).dL, dL) << n.c << n.m << n.y << n.k;
        EXPECT_EQ(At(n).da, da) << n.c << n.m << n.y << n.k;
        EXPECT_EQ(At(n).db, db) << n.c << n.m << n.y << n.k;
    }

    // Visits 11^4 = 14641 nodes, so it fits 11-point tables only. A node counts once however many
    // of its components changed.
    int32_t ChangedNodes() const {
        int32_t changed = 0;
        ForEachNode(11, [&](const GridNode& node) {
            const NodeDelta& d = DeltaAt(work_.get(), node);
            changed += (d.dL != 0 || d.da != 0 || d.db != 0) ? 1 : 0;
        });
        return changed;
    }

    std::unique_ptr<AdjustWork> work_;
    // The default state selects the first pass; tests set spotUseAdjusted to 1 for the second.
    SpotSheetState sheet_;
};

// The spot at C 30, M 40 sits exactly on node (3, 4, 0, 0).
constexpr Node4 kSpotNode{3, 4, 0, 0};
// Named after the colour distance from kGrey that a test gives them. The indices themselves play
// no part in the reach.
constexpr Node4 kAt6{7, 7, 7, 7};
constexpr Node4 kAt12{8, 8, 8, 8};
constexpr NodeLab kGrey{128, 128, 128};

// The change is target minus printer, with L in bytes (4 x 2.55 = 10.2), times the weight 1 - d /
// 12. At d = 6 half remains, and the 1.5 in a* rounds to 2.
TEST_F(SpotAdjustTest, FirstPassWorkedExample) {
    Place(kSpotNode, kGrey);
    Place(kAt6, {128, 134, 128});   // distance 6
    Place(kAt12, {128, 140, 128});  // distance 12: out of reach
    AddSpot({30, 40, 0, 0}, {54, 3, 0}, {50, 0, 0});
    ASSERT_EQ(SpotAdjust(work_.get(), sheet_, nullptr), 0);
    ExpectDelta(kSpotNode, 10, 3, 0);  // 10.2, 3
    ExpectDelta(kAt6, 5, 2, 0);        // 5.1, 1.5
    ExpectDelta(kAt12, 0, 0, 0);
    EXPECT_EQ(ChangedNodes(), 2);
}

// Each gain is (target - printer) / (adjusted - printer): 4 / 2, 3 / 2 and -4 / -1. It multiplies
// the wanted change, so L becomes 4 x 2.55 x 2 = 20.4 bytes. A no leaves these changes at full
// size.
TEST_F(SpotAdjustTest, SecondPassWorkedExampleAnsweredNo) {
    Place(kSpotNode, kGrey);
    Place(kAt6, {128, 134, 128});
    AddSpot({30, 40, 0, 0}, {54, 3, -4}, {50, 0, 0}, {52, 2, -1});  // gains 2, 1.5, 4
    sheet_.spotUseAdjusted = 1;
    ScriptedPrompt no(false);
    ASSERT_EQ(SpotAdjust(work_.get(), sheet_, &no), 0);
    ASSERT_EQ(no.questions.size(), 1u);  // mL = 8 > 5
    EXPECT_EQ(work_->spotEntries[0].reduceStrength, 0);
    ExpectDelta(kSpotNode, 20, 5, -16);  // 20.4, 4.5, -16
    ExpectDelta(kAt6, 10, 2, -8);        // 10.2, 2.25, -8
}

// A yes scales lightness and chroma separately down to the warning limits. L* 8 becomes 5, which
// is 12.75 bytes. The pair (4.5, -16) has length 16.62 and is multiplied by 7 / 16.62, giving
// (1.90, -6.74) in the same hue direction.
TEST_F(SpotAdjustTest, SecondPassWorkedExampleAnsweredYes) {
    Place(kSpotNode, kGrey);
    Place(kAt6, {128, 134, 128});
    AddSpot({30, 40, 0, 0}, {54, 3, -4}, {50, 0, 0}, {52, 2, -1});
    sheet_.spotUseAdjusted = 1;
    ScriptedPrompt yes(true);
    ASSERT_EQ(SpotAdjust(work_.get(), sheet_, &yes), 0);
    EXPECT_EQ(work_->spotEntries[0].reduceStrength, 1);
    ExpectDelta(kSpotNode, 13, 2, -7);  // 12.75, 1.90, -6.74
    ExpectDelta(kAt6, 6, 1, -3);
}

TEST_F(SpotAdjustTest, WithoutAPromptTheAnswerIsNo) {
    Place(kSpotNode, kGrey);
    AddSpot({30, 40, 0, 0}, {54, 3, -4}, {50, 0, 0}, {52, 2, -1});
    sheet_.spotUseAdjusted = 1;
    ASSERT_EQ(SpotAdjust(work_.get(), sheet_, nullptr), 0);
    ExpectDelta(kSpotNode, 20, 5, -16);
}

// The wanted change is made as large as 255 so that the tiny weights near the edge survive
// rounding. Distance 12 itself is outside, as its weight is 0.
TEST_F(SpotAdjustTest, ReachEndsAtDistanceTwelve) {
    // Distances in L: 30 bytes = 11.76, 31 bytes = 12.16; in a: 11 and 12.
    Place(kSpotNode, kGrey);
    Place({1, 1, 1, 1}, {158, 128, 128});
    Place({2, 2, 2, 2}, {159, 128, 128});
    Place({3, 3, 3, 3}, {128, 117, 128});
    Place({4, 4, 4, 4}, {128, 128, 116});
    AddSpot({30, 40, 0, 0}, {100, 0, 0}, {0, 0, 0});  // L change 255 bytes at d = 0
    ASSERT_EQ(SpotAdjust(work_.get(), sheet_, nullptr), 0);
    EXPECT_EQ(At(kSpotNode).dL, 255);
    EXPECT_EQ(At({1, 1, 1, 1}).dL, 5);  // 255 x (1 - 11.76 / 12)
    EXPECT_EQ(At({2, 2, 2, 2}).dL, 0);
    EXPECT_EQ(At({3, 3, 3, 3}).dL, 21);  // 255 / 12 = 21.25
    EXPECT_EQ(At({4, 4, 4, 4}).dL, 0);
}

// Spots that meet at a node are not added up. L, a* and b* are settled separately, so one node can
// take its L from one spot and its b* from another.
TEST_F(SpotAdjustTest, OverlappingSpotsKeepTheLargerChangePerComponent) {
    Place(kSpotNode, kGrey);
    // Spot 1 asks L 10 (10.2 rounded) and a* 3; spot 2 asks a* -3 (same magnitude: the
    // earlier spot keeps the node) and b* 2.
    AddSpot({30, 40, 0, 0}, {54, 3, 0}, {50, 0, 0});
    AddSpot({30, 40, 0, 0}, {50, -3, 2}, {50, 0, 0});
    ASSERT_EQ(SpotAdjust(work_.get(), sheet_, nullptr), 0);
    ExpectDelta(kSpotNode, 10, 3, 2);

    // The comparison is with the stored, rounded change: -3.96 x 2.55 = -10.098 beats the
    // stored 10 although it is smaller than spot 1's unrounded 10.2.
    AddSpot({30, 40, 0, 0}, {46.04, 0, 0}, {50, 0, 0});
    // All three spots run again. The last one wants L* 46.04 - 50 = -3.96; sizes are compared
    // without sign, and the winner is stored as -10.
    ASSERT_EQ(SpotAdjust(work_.get(), sheet_, nullptr), 0);
    ExpectDelta(kSpotNode, -10, 3, 2);
}

TEST_F(SpotAdjustTest, PredictedColourInterpolatesBetweenNodes) {
    // C 35 lies halfway between nodes C 3 and C 4: the spot's colour is their mean, L 105,
    // which only the probe node holds exactly.
    Place({3, 0, 0, 0}, {100, 128, 128});
    Place({4, 0, 0, 0}, {110, 128, 128});
    Place({9, 9, 9, 9}, {105, 128, 128});
    AddSpot({35, 0, 0, 0}, {54, 0, 0}, {50, 0, 0});
    ASSERT_EQ(SpotAdjust(work_.get(), sheet_, nullptr), 0);
    EXPECT_EQ(At({9, 9, 9, 9}).dL, 10);
    // 5 L bytes (1.96 L*) away: 10.2 x (1 - 1.96 / 12) = 8.53.
    EXPECT_EQ(At({3, 0, 0, 0}).dL, 9);
    EXPECT_EQ(At({4, 0, 0, 0}).dL, 9);
}

// Ink 100 falls on index 10, the last one, where no higher neighbour exists to interpolate with.
// The predicted colour must be that of the node itself.
TEST_F(SpotAdjustTest, FullInkUsesTheLastGridPoint) {
    Place({10, 0, 0, 10}, kGrey);
    AddSpot({100, 0, 0, 100}, {54, 3, 0}, {50, 0, 0});
    ASSERT_EQ(SpotAdjust(work_.get(), sheet_, nullptr), 0);
    ExpectDelta({10, 0, 0, 10}, 10, 3, 0);
}

TEST_F(SpotAdjustTest, NoNodeInReachLeavesTheGridEmpty) {
    // C 35 lies halfway between black-ish (0, 0, 0) and (200, 200, 200): the spot's colour
    // (100, 100, 100) is far from every node.
    Place({4, 0, 0, 0}, {200, 200, 200});
    AddSpot({35, 0, 0, 0}, {60, 10, 10}, {50, 0, 0});
    ASSERT_EQ(SpotAdjust(work_.get(), sheet_, nullptr), 0);
    EXPECT_EQ(ChangedNodes(), 0);
}

TEST_F(SpotAdjustTest, ThroughApplyDeltasKeepLightnessClearsOnlyL) {
    work_->keepLightness = 1;
    Place(kSpotNode, kGrey);
    AddSpot({30, 40, 0, 0}, {54, 3, -2}, {50, 0, 0});
    ASSERT_EQ(SpotAdjust(work_.get(), sheet_, nullptr), 0);
    ExpectDelta(kSpotNode, 10, 3, -2);
    ApplyDeltas(work_.get(), {});
    ExpectDelta(kSpotNode, 0, 3, -2);
    const LutTableView table(&work_->lutSlots[0]);
    const NodeLab lab =
        table.Node(table.NodeIndex(kSpotNode.c, kSpotNode.m, kSpotNode.y, kSpotNode.k));
    EXPECT_EQ(lab.l, kGrey.l);
    EXPECT_EQ(lab.a, kGrey.a + 3);
    EXPECT_EQ(lab.b, kGrey.b - 2);
}

// The gain for b* would be 3 / 0; it is set to 0, so no change is asked there. The other two gains
// are 2, giving mL 4 and mC 4, both below the limits for a question.
TEST_F(SpotAdjustTest, UnmovedComponentAsksNoSecondPassChange) {
    Place(kSpotNode, kGrey);
    AddSpot({30, 40, 0, 0}, {52, 2, 3}, {50, 0, 0}, {51, 1, 0});  // b* did not move
    sheet_.spotUseAdjusted = 1;
    ASSERT_EQ(SpotAdjust(work_.get(), sheet_, nullptr), 0);
    EXPECT_EQ(work_->spotEntries[0].gain[2], 0.0);
    ExpectDelta(kSpotNode, 10, 4, 0);  // 2 x 2.55 x 2, 2 x 2
}

// Entry 0 stays filled in while the count is lowered, so any change would show that the count was
// ignored. A negative count must act like zero.
TEST_F(SpotAdjustTest, NothingBeyondTheSpotCountIsRead) {
    Place(kSpotNode, kGrey);
    AddSpot({30, 40, 0, 0}, {54, 3, 0}, {50, 0, 0});
    work_->spotCount = 0;
    ASSERT_EQ(SpotAdjust(work_.get(), sheet_, nullptr), 0);
    EXPECT_EQ(ChangedNodes(), 0);
    work_->spotCount = -4;
    ASSERT_EQ(SpotAdjust(work_.get(), sheet_, nullptr), 0);
    EXPECT_EQ(ChangedNodes(), 0);
}

// A gain is wanted / achieved, limited to 2 for L and 5.1 for a* and b*. If a chroma gain is too
// large, both shrink by one factor to keep their ratio: 10 and 4 become 5.1 and 2.04. A negative,
// undefined or NaN quotient gives 0 for that component alone.
TEST(ComputeSpotGains, CapsAndFloors) {
    struct Case {
        const char* what;
        std::array<double, 3> wanted;    // T - P
        std::array<double, 3> achieved;  // A - P
        std::array<double, 3> gains;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"worked example", {4, 3, -4}, {2, 2, -1}, {2, 1.5, 4}},
        {"a over 5.1", {1, 10, 4}, {1, 1, 1}, {1, 5.1, 4 * 5.1 / 10}},
        {"b over 5.1", {1, 2, 10}, {1, 1, 1}, {1, 2 * 5.1 / 10, 5.1}},
        {"L over 2", {3, 0, 0}, {1, 1, 1}, {2, 0, 0}},
        {"negative", {-2, 1, 1}, {1, -1, 1}, {0, 0, 1}},
        {"unmoved", {2, 2, 2}, {0, 0, 0}, {0, 0, 0}},
        {"not a number", {nan, 2, 2}, {1, nan, 1}, {0, 0, 2}},
    };
    for (const auto& c : cases) {
        auto work = NewWork();
        work->spotCount = 1;
        SpotEntry& e = work->spotEntries[0];
        e.printerLab = {50, 10, -10};
        for (size_t i = 0; i < 3; ++i) {
            e.targetLab[i] = e.printerLab[i] + c.wanted[i];
            e.adjustedLab[i] = e.printerLab[i] + c.achieved[i];
        }
        ASSERT_EQ(ComputeSpotGains(work.get()), 0);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(e.gain[i], c.gains[i]) << c.what << " " << i;
        }
    }
}

TEST(CheckSpotStrength, StrictlyAboveFiveInLightnessOrSevenInChroma) {
    const struct {
        std::array<double, 3> wanted;
        std::array<double, 3> gain;
        int32_t expected;
    } cases[] = {
        {{2.5, 0, 0}, {2, 0, 0}, 0},       // mL 5
        {{2.5001, 0, 0}, {2, 0, 0}, 27},   // mL 5.0002
        {{-6, 0, 0}, {1, 0, 0}, 27},       // magnitude
        {{0, 3.5, 0}, {0, 2, 0}, 0},       // mC 7
        {{0, 3, 4}, {0, 1.4, 1.4}, 0},     // mC 7
        {{0, 3, 4}, {0, 1.41, 1.41}, 27},  // mC 7.05
        {{4, 3, -4}, {2, 1.5, 4}, 27},     // worked example: mL 8
    };
    for (const auto& c : cases) {
        auto work = NewWork();
        SpotEntry& e = work->spotEntries[3];
        e.printerLab = {40, 0, 0};
        for (size_t i = 0; i < 3; ++i) {
            e.targetLab[i] = e.printerLab[i] + c.wanted[i];
        }
        e.gain = c.gain;
        EXPECT_EQ(CheckSpotStrength(work.get(), 3), c.expected)
            << c.wanted[0] << " " << c.wanted[1] << " " << c.wanted[2];
    }
    auto work = NewWork();
    EXPECT_EQ(CheckSpotStrength(work.get(), -1), 0);
    EXPECT_EQ(CheckSpotStrength(work.get(), 256), 0);
}

// Questions are put only while currentTable is 0, and tables 1 and 2 reuse the stored answers, so
// table 0 has to run first. Spot 1 reaches only mL 1 x 2 = 2. Spot 3 has mL 4, but its chroma
// change (33.3, 50) has a length of about 60.
TEST_F(SpotAdjustTest, WarningsOnlyWhileTableZeroIsCorrected) {
    for (int32_t table = 0; table < 3; ++table) {
        Place(kSpotNode, kGrey, table);
    }
    AddSpot({10, 10, 10, 10}, {51, 0, 0}, {50, 0, 0}, {50.5, 0, 0});      // mild
    AddSpot({30, 40, 0, 0}, {54, 3, -4}, {50, 0, 0}, {52, 2, -1});        // strong
    AddSpot({0, 100, 100, 0}, {48, 70, 50}, {50, 60, 40}, {49, 63, 42});  // strong in chroma
    work_->spotEntries[0].reduceStrength = 1;  // a stale answer from an earlier run
    sheet_.spotUseAdjusted = 1;
    ScriptedPrompt yes(true);
    for (int32_t table = 0; table < 3; ++table) {
        work_->currentTable = table;
        ASSERT_EQ(SpotAdjust(work_.get(), sheet_, &yes), 0);
        EXPECT_EQ(yes.questions.size(), 2u) << table;
        // Every table uses the answers of table 0: the reduced change.
        ExpectDelta(kSpotNode, 13, 2, -7);
    }
    // The run on table 0 also resets spots that raise no question; otherwise the stale yes would
    // remain in force.
    EXPECT_EQ(work_->spotEntries[0].reduceStrength, 0);
    EXPECT_EQ(work_->spotEntries[1].reduceStrength, 1);
    EXPECT_EQ(work_->spotEntries[2].reduceStrength, 1);

    // spotNumber counts from 1 while entries count from 0, and the patch shows the target colour,
    // not the printer's.
    const StrongSpotQuestion& second = yes.questions[0];
    EXPECT_EQ(second.spotNumber, 2);
    EXPECT_EQ(second.cmyk, (std::array<int32_t, 4>{30, 40, 0, 0}));
    const Rgb8 grey = LabToScreenColour(54, 3, -4);
    EXPECT_EQ(second.patch.r, grey.r);
    EXPECT_EQ(second.patch.g, grey.g);
    EXPECT_EQ(second.patch.b, grey.b);
    const StrongSpotQuestion& third = yes.questions[1];
    EXPECT_EQ(third.spotNumber, 3);
    EXPECT_EQ(third.cmyk, (std::array<int32_t, 4>{0, 100, 100, 0}));
    const Rgb8 red = LabToScreenColour(48, 70, 50);
    EXPECT_EQ(third.patch.r, red.r);
    EXPECT_EQ(third.patch.g, red.g);
    EXPECT_EQ(third.patch.b, red.b);
    EXPECT_GT(red.r, 200);
    EXPECT_LT(red.g, 100);
}

// On grids other than 11 points the spot is placed where its CMYK really is on the grid.
TEST(SpotAdjust, NinePointGridUsesTheRealPlaceOfTheInk) {
    auto work = NewWork();
    work->adjustMode = kModeSpot;
    // L byte 24 x C index along C; every other node far away in a*.
    FillTable(work.get(), 0, 9, [](int32_t c, int32_t m, int32_t y, int32_t k) {
        const bool axis = m == 0 && y == 0 && k == 0;
        return NodeLab{24 * c, axis ? 128 : 0, 128};
    });
    work->currentTable = 0;
    work->spotCount = 1;
    SpotEntry& e = work->spotEntries[0];
    e.cmyk = {25, 0, 0, 0};  // grid point 2 of 0..8 exactly
    e.targetLab = {54, 3, 0};
    e.printerLab = {50, 0, 0};
    SpotSheetState sheet;
    ASSERT_EQ(SpotAdjust(work.get(), sheet, nullptr), 0);
    EXPECT_EQ(work->deltaGrid.At(2, 0, 0, 0).dL, 10);
    EXPECT_EQ(work->deltaGrid.At(2, 0, 0, 0).da, 3);
    // Nodes C 1 and C 3 are 24 L bytes (9.41 L*) away on either side.
    // 10.2 x (1 - 9.41 / 12) = 2.2; the ten-percent rule would have put the spot between
    // C 2 and C 3 and given C 2 only 6.
    EXPECT_EQ(work->deltaGrid.At(1, 0, 0, 0).dL, 2);
    EXPECT_EQ(work->deltaGrid.At(3, 0, 0, 0).dL, 2);
}

TEST(SpotAdjust, InputCurvesMoveTheSpot) {
    auto work = NewWork();
    work->adjustMode = kModeSpot;
    FillTable(work.get(), 0, 11, [](int32_t c, int32_t, int32_t, int32_t) {
        return NodeLab{20 * c, 128, 128};
    });
    // A curve that doubles C: 20 % ink reaches the grid at 40 %, node C 4 (L byte 80).
    for (size_t i = 0; i < 256; ++i) {
        work->lutSlots[0].inputTables[0][i] = static_cast<uint8_t>(std::min<size_t>(255, 2 * i));
    }
    work->currentTable = 0;
    work->spotCount = 1;
    SpotEntry& e = work->spotEntries[0];
    e.cmyk = {20, 0, 0, 0};
    e.targetLab = {54, 0, 0};
    e.printerLab = {50, 0, 0};
    SpotSheetState sheet;
    ASSERT_EQ(SpotAdjust(work.get(), sheet, nullptr), 0);
    EXPECT_EQ(work->deltaGrid.At(4, 5, 6, 7).dL, 10);
    EXPECT_LT(work->deltaGrid.At(2, 0, 0, 0).dL, 10);
}

TEST(SpotAdjust, UnusableTableIsLeftAlone) {
    auto work = NewWork();
    // Deltas enough for the grid: only the slot's bytes are too few for it.
    work->deltaGrid.Reserve(12);
    work->lutSlots[0].gridPoints = 12;
    work->lutSlots[0].inputChannels = 4;
    work->lutSlots[0].outputChannels = 3;
    std::ranges::fill(work->lutSlots[0].clut, 128);
    work->currentTable = 0;
    work->spotCount = 1;
    work->spotEntries[0].cmyk = {100, 100, 100, 100};
    work->spotEntries[0].targetLab = {60, 0, 0};
    work->spotEntries[0].printerLab = {50, 0, 0};
    SpotSheetState sheet;
    EXPECT_EQ(SpotAdjust(work.get(), sheet, nullptr), 0);
    EXPECT_EQ(work->deltaGrid.At(0, 0, 0, 0).dL, 0);
    EXPECT_EQ(work->deltaGrid.At(11, 11, 11, 11).dL, 0);
}

}  // namespace
}  // namespace vellicor
