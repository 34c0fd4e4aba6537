#include "engine/LutGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "EngineTestSupport.h"

namespace vellicor {
namespace {

using test::FillTable;
using test::FillUniformTable;
using test::NewWork;
using test::NodeOf;

// The change is 255 x (t^gamma - t) with t = 127/255, cut toward zero and not rounded. Exponent
// 0.8 gives 18.999 and counts as 18; 1.3 gives -23.96 and counts as -23. Switching to rounding
// would break most of these rows.
TEST(LightnessCurveDelta, GammaTableAtMidGrey) {
    const struct {
        float gamma;
        int32_t expected;
    } cases[] = {{1.3f, -23}, {1.2f, -16}, {1.1f, -8}, {1.0f, 0},
                 {0.9f, 9},   {0.8f, 18},  {0.7f, 29}};
    for (const auto& c : cases) {
        EXPECT_EQ(LightnessCurveDelta(255, 0, 127, c.gamma), c.expected) << c.gamma;
    }
}

// The largest bend is not at mid grey. For 1.3 it lies near byte 106, where the curve gives about
// -24.5, and for 0.7 near byte 78 with about 33.3, so the whole range has to be searched.
TEST(LightnessCurveDelta, ExtremesOverTheWholeBand) {
    int32_t darkest = 0;
    int32_t lightest = 0;
    for (int32_t lb = 0; lb <= 255; ++lb) {
        darkest = std::min(darkest, LightnessCurveDelta(255, 0, lb, 1.3f));
        lightest = std::max(lightest, LightnessCurveDelta(255, 0, lb, 0.7f));
    }
    EXPECT_EQ(darkest, -24);
    EXPECT_EQ(lightest, 33);
}

// At the ends of a band t is 0 or 1, which a positive power leaves as it is, so the change fades
// to nothing there and the curve joins the untouched colours outside without a step.
TEST(LightnessCurveDelta, BandEndsAndDegenerateBands) {
    for (const float gamma : {0.7f, 1.3f}) {
        EXPECT_EQ(LightnessCurveDelta(255, 0, 0, gamma), 0);
        EXPECT_EQ(LightnessCurveDelta(255, 0, 255, gamma), 0);
        EXPECT_EQ(LightnessCurveDelta(169, 84, 84, gamma), 0);
        EXPECT_EQ(LightnessCurveDelta(169, 84, 169, gamma), 0);
        // Equal ends: t is not a number and becomes 0.
        EXPECT_EQ(LightnessCurveDelta(100, 100, 100, gamma), 0);
    }
    // The factor is 255 whatever the band's width: a narrow band bends as much as a wide one.
    EXPECT_EQ(LightnessCurveDelta(169, 84, 126, 0.7f), LightnessCurveDelta(255, 0, 127, 0.7f));
}

// Three different limits apply here: 0 to the power 0 is 1, which gives the full 255; an infinite
// exponent sends t^gamma to 0, leaving -255 x 127/255 = -127; and a NaN result becomes no change
// at all.
TEST(LightnessCurveDelta, ExponentsWithoutAFiniteCurveStayBounded) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // At t = 0 a negative exponent gives an infinite power: the change is limited to one
    // full byte range, never an overflowed or undefined integer.
    EXPECT_EQ(LightnessCurveDelta(255, 0, 0, -0.5f), 255);
    EXPECT_EQ(LightnessCurveDelta(255, 0, 0, 0.0f), 255);
    EXPECT_EQ(LightnessCurveDelta(255, 0, 127, nan), 0);
    EXPECT_EQ(LightnessCurveDelta(255, 0, 127, std::numeric_limits<float>::infinity()), -127);
    for (int32_t lb = 0; lb <= 255; ++lb) {
        const int32_t d = LightnessCurveDelta(255, 0, lb, -3.0f);
        EXPECT_GE(d, -255);
        EXPECT_LE(d, 255);
    }
}

// A result of 0 means the table cannot be used. Eleven points per axis are accepted and twelve are
// not, a single point is still a valid grid, and the channel counts must be exactly 4 in and 3
// out.
TEST(TableGridPoints, OnlyShapesTheEngineCanHold) {
    auto work = NewWork();
    struct Case {
        int32_t inputs, outputs, points, expected;
    };
    const Case cases[] = {{4, 3, 11, 11}, {4, 3, 9, 9},  {4, 3, 1, 1},  {4, 3, 12, 0},
                          {4, 3, 0, 0},   {4, 3, -5, 0}, {3, 3, 11, 0}, {4, 4, 9, 0}};
    for (const auto& c : cases) {
        LutSlot& slot = work->lutSlots[1];
        slot.inputChannels = c.inputs;
        slot.outputChannels = c.outputs;
        slot.gridPoints = c.points;
        work->currentTable = 1;
        EXPECT_EQ(TableGridPoints(work.get()), c.expected)
            << c.inputs << " " << c.outputs << " " << c.points;
    }
    // Table 0 gets a valid shape first, so an out-of-range index that fell back to it would return
    // 11 and fail the check.
    FillUniformTable(work.get(), 0, 11, {1, 2, 3});
    for (const int32_t table : {-1, 6, 1000}) {
        work->currentTable = table;
        EXPECT_EQ(TableGridPoints(work.get()), 0) << table;
    }
}

TEST(ClearDeltas, OnlyTheGridsNodesEveryChannel) {
    auto work = NewWork();
    work->deltaGrid.Reserve(24);
    ASSERT_EQ(work->deltaGrid.Points(), 24);
    const NodeDelta marked{5, 6, 7};
    work->deltaGrid.At(0, 0, 0, 0) = marked;
    work->deltaGrid.At(4, 4, 4, 4) = marked;
    work->deltaGrid.At(5, 0, 0, 0) = marked;
    work->deltaGrid.At(0, 0, 0, 5) = marked;
    work->deltaGrid.At(23, 23, 23, 23) = marked;
    ClearDeltas(work.get(), 5);
    for (const auto& d : {work->deltaGrid.At(0, 0, 0, 0), work->deltaGrid.At(4, 4, 4, 4)}) {
        EXPECT_EQ(d.dL, 0);
        EXPECT_EQ(d.da, 0);
        EXPECT_EQ(d.db, 0);
    }
    EXPECT_EQ(work->deltaGrid.At(5, 0, 0, 0).dL, 5);
    EXPECT_EQ(work->deltaGrid.At(0, 0, 0, 5).db, 7);
    // Any n stays inside the record's grid.
    ClearDeltas(work.get(), 1000);
    EXPECT_EQ(work->deltaGrid.At(23, 23, 23, 23).dL, 0);
    ClearDeltas(work.get(), -3);
}

// The deltas are most of a large table's working memory: a record holds none before a table
// is sized, then exactly the largest table's grid, and never two grids at once.
TEST(DeltaGrid, SizedForTheLargestTableAlone) {
    auto work = std::make_unique<AdjustWork>();
    EXPECT_EQ(work->deltaGrid.Points(), 0);
    // A slot filled in place without sizing shows no nodes, and nothing is applied to it.
    work->keepPaperWhite = 1;
    work->lutSlots[0].inputChannels = 4;
    work->lutSlots[0].outputChannels = 3;
    work->lutSlots[0].gridPoints = 3;
    const auto untouched = work->lutSlots[0].clut;
    EXPECT_EQ(TableGridPoints(work.get()), 0);
    EXPECT_EQ(ApplyDeltas(work.get(), {}), 0);
    EXPECT_EQ(work->lutSlots[0].clut, untouched);

    const struct {
        int32_t table, points, valueBytes, held;
    } loads[] = {{0, 5, 1, 5}, {1, 13, 2, 13}, {2, 9, 2, 13}};
    for (const auto& load : loads) {
        // What a grid held before it grew is never seen in the grown one: it starts at zero.
        ForEachNode(work->deltaGrid.Points(), [&](const GridNode& node) {
            DeltaAt(work.get(), node) = NodeDelta{-1, 7, 1 << 20};
        });
        ASSERT_TRUE(SizeTableSlot(work.get(), load.table, load.points, load.valueBytes));
        EXPECT_EQ(work->deltaGrid.Points(), load.held) << load.table;
        if (load.points == load.held) {
            int32_t nonZero = 0;
            ForEachNode(load.held, [&](const GridNode& node) {
                const NodeDelta& d = DeltaAt(work.get(), node);
                nonZero += (d.dL | d.da | d.db) != 0 ? 1 : 0;
            });
            EXPECT_EQ(nonZero, 0) << load.table;
        }
    }
    static_assert(sizeof(NodeDelta) == 3 * sizeof(int32_t));
    DeltaGrid moved = std::move(work->deltaGrid);
    EXPECT_EQ(moved.Points(), 13);
    EXPECT_EQ(work->deltaGrid.Points(), 0);
    const DeltaGrid copied = moved;
    EXPECT_EQ(copied.Points(), 13);
}

// A grid whose pages went back keeps its size, reads as zeros and takes new changes; a copy made
// before keeps its own.
TEST(DeltaGrid, ForgottenGridReadsZeroAndTakesChangesAgain) {
    auto work = std::make_unique<AdjustWork>();
    ASSERT_TRUE(SizeTableSlot(work.get(), 0, 9, 2));
    ForEachNode(9, [&](const GridNode& node) {
        DeltaAt(work.get(), node) = NodeDelta{node.c + 1, -node.k - 1, 1 << 20};
    });
    const DeltaGrid copied = work->deltaGrid;
    work->deltaGrid.Forget();
    EXPECT_EQ(work->deltaGrid.Points(), 9);
    int32_t nonZero = 0;
    int32_t copiedChanges = 0;
    ForEachNode(9, [&](const GridNode& node) {
        const NodeDelta& d = DeltaAt(work.get(), node);
        nonZero += (d.dL | d.da | d.db) != 0 ? 1 : 0;
        const NodeDelta& kept = copied.At(node.c, node.m, node.y, node.k);
        copiedChanges += kept.dL == node.c + 1 && kept.da == -node.k - 1 ? 1 : 0;
    });
    EXPECT_EQ(nonZero, 0);
    EXPECT_EQ(copiedChanges, 9 * 9 * 9 * 9);
    work->deltaGrid.At(8, 8, 8, 8) = NodeDelta{3, 4, 5};
    EXPECT_EQ(work->deltaGrid.At(8, 8, 8, 8).db, 5);
}

TEST(ClearLightnessDeltas, KeepsTheChromaChanges) {
    auto work = NewWork();
    FillUniformTable(work.get(), 0, 3, {100, 128, 128});
    work->currentTable = 0;
    ForEachNode(3, [&](const GridNode& node) { DeltaAt(work.get(), node) = {4, -2, 3}; });
    EXPECT_EQ(ClearLightnessDeltas(work.get()), 0);
    ForEachNode(3, [&](const GridNode& node) {
        const NodeDelta& d = DeltaAt(work.get(), node);
        EXPECT_EQ(d.dL, 0);
        EXPECT_EQ(d.da, -2);
        EXPECT_EQ(d.db, 3);
    });
}

TEST(CheckBand, RangesOfEachField) {
    // These have to be constexpr: the lambdas below capture nothing, which is what lets them
    // convert to plain function pointers, and a captureless lambda can read a local constant only
    // in this way.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const BandRequest valid{.shiftA = 2.6f,
                            .shiftB = -1.5f,
                            .shiftUnit = ShiftUnit::kNode,
                            .chromaHigh = 66.6f,
                            .chromaLow = 33.3f,
                            .lightHigh = 66.6f,
                            .lightLow = 33.3f,
                            .gamma = 0.7f};
    // Each row changes one or two fields of a fresh copy of the valid request, so a refusal can
    // only come from the field named in the row. The limits of -100 and 100 are themselves
    // accepted.
    const struct {
        const char* what;
        void (*change)(BandRequest*);
        bool accepted;
    } cases[] = {
        {"as given", [](BandRequest*) {}, true},
        {"shift at -100 and 100",
         [](BandRequest* r) {
             r->shiftA = -100.0f;
             r->shiftB = 100.0f;
         },
         true},
        {"shift beyond 100", [](BandRequest* r) { r->shiftB = 100.5f; }, false},
        {"shift NaN", [](BandRequest* r) { r->shiftA = kNaN; }, false},
        {"chroma band end at -100", [](BandRequest* r) { r->chromaLow = -100.0f; }, true},
        {"chroma band end beyond 100", [](BandRequest* r) { r->chromaHigh = 100.5f; }, false},
        {"light band end below 0", [](BandRequest* r) { r->lightLow = -0.5f; }, false},
        {"light band end NaN", [](BandRequest* r) { r->lightHigh = kNaN; }, false},
        {"exponent 0", [](BandRequest* r) { r->gamma = 0.0f; }, false},
        {"exponent below 0", [](BandRequest* r) { r->gamma = -0.5f; }, false},
        {"exponent infinite", [](BandRequest* r) { r->gamma = kInf; }, false},
        {"exponent NaN", [](BandRequest* r) { r->gamma = kNaN; }, false},
    };
    for (const auto& c : cases) {
        BandRequest request = valid;
        c.change(&request);
        EXPECT_EQ(CheckBand(request).has_value(), c.accepted) << c.what;
    }

    // Band ends go from percent to bytes by x 2.55 with the fraction dropped: 33.3 gives 84.9 and
    // becomes 84, 66.6 gives 169.8 and becomes 169.
    const std::optional<BandParameters> band = CheckBand(valid);
    ASSERT_TRUE(band);
    EXPECT_EQ(band->gamma, 0.7f);
    EXPECT_EQ(band->deltaA, 2.6f);  // already in node units
    EXPECT_EQ(band->deltaB, -1.5f);
    EXPECT_EQ(band->chromaLow, 84);
    EXPECT_EQ(band->chromaHigh, 169);
    EXPECT_EQ(band->lightLow, 84);
    EXPECT_EQ(band->lightHigh, 169);

    // A shift in percent is checked as given and swept on the node scale.
    BandRequest percent = valid;
    // The limit of 100 applies before scaling. A shift of 100 % passes and becomes 255 node units,
    // a value that would be refused if it were given in node units directly.
    percent.shiftUnit = ShiftUnit::kPercent;
    percent.shiftA = 100.0f;
    percent.shiftB = -2.0f;
    const std::optional<BandParameters> scaled = CheckBand(percent);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->deltaA, 255.0f);
    EXPECT_EQ(scaled->deltaB, -5.1f);
}

// The a and b shifts are rounded to the nearest unit, 2.6 to 3 and -1.5 to -2, while the lightness
// change is cut toward zero, 8.37 to 8. Bytes 83 and 170 lie one step outside the band and get
// neither.
TEST(BandSweep, BandEndsAreInside) {
    auto work = NewWork();
    // Along C the nodes' L bytes are 83, 84, 85, 169, 170: the ends of Dark and Bright.
    const int32_t ls[] = {83, 84, 85, 169, 170};
    FillTable(work.get(), 0, 5, [&](int32_t c, int32_t, int32_t, int32_t) {
        return NodeLab{ls[c], 128, 128};
    });
    work->currentTable = 0;
    ClearDeltas(work.get(), 5);
    // Chroma band 84..169, lightness band 84..169 (Medium).
    BandSweep(work.get(), {.gamma = 0.7f,
                           .deltaA = 2.6f,
                           .deltaB = -1.5f,
                           .chromaLow = 84,
                           .chromaHigh = 169,
                           .lightLow = 84,
                           .lightHigh = 169});
    const struct {
        int32_t c, dL, da, db;
    } expected[] = {{0, 0, 0, 0},
                    {1, 0, 3, -2},  // low end: in the band, curve change 0
                    {2, 8, 3, -2},  // t = 1/85: 255 x (t^0.7 - t) = 8.37
                    {3, 0, 3, -2},  // high end
                    {4, 0, 0, 0}};
    for (const auto& e : expected) {
        // Colour varies along C only, so any M, Y and K give the same answer; using different
        // indices shows that the sweep reaches nodes away from the C axis.
        const NodeDelta& d = work->deltaGrid.At(e.c, 1, 2, 3);
        EXPECT_EQ(d.dL, e.dL) << e.c;
        EXPECT_EQ(d.da, e.da) << e.c;
        EXPECT_EQ(d.db, e.db) << e.c;
    }
    EXPECT_GT(work->deltaGrid.At(2, 0, 0, 0).dL, 0);
}

// The two bands do not overlap, so each node falls in just one of them: L 50 is shifted in a and b
// but not in lightness, and L 200 the other way round.
TEST(BandSweep, SeparateBandsForChromaAndLightness) {
    auto work = NewWork();
    FillTable(work.get(), 0, 2, [](int32_t c, int32_t, int32_t, int32_t) {
        return NodeLab{c == 0 ? 50 : 200, 128, 128};
    });
    work->currentTable = 0;
    ClearDeltas(work.get(), 2);
    BandSweep(work.get(), {.gamma = 1.3f,
                           .deltaA = 1.0f,
                           .deltaB = 1.0f,
                           .chromaLow = 0,
                           .chromaHigh = 100,
                           .lightLow = 150,
                           .lightHigh = 255});
    EXPECT_EQ(work->deltaGrid.At(0, 1, 1, 1).da, 1);
    EXPECT_EQ(work->deltaGrid.At(0, 1, 1, 1).dL, 0);
    EXPECT_EQ(work->deltaGrid.At(1, 1, 1, 1).da, 0);
    EXPECT_EQ(work->deltaGrid.At(1, 1, 1, 1).dL, -24);  // t = 50 / 105
}

TEST(ApplyDeltas, AddsAndClamps) {
    auto work = NewWork();
    work->keepPaperWhite = 0;
    FillTable(work.get(), 2, 2, [](int32_t c, int32_t m, int32_t, int32_t) {
        return NodeLab{250, 3 + 10 * c, 100 + m};
    });
    work->currentTable = 2;
    const struct {
        int32_t c, m;
        NodeDelta delta;
        NodeLab expected;
    } cases[] = {
        {0, 0, {20, -5, 0}, {255, 0, 100}},  // L 250 + 20, a 3 - 5
        {1, 0, {-250, -13, 155}, {0, 0, 255}},
        {0, 1, {0, 0, 0}, {250, 3, 101}},
        // Extreme deltas must clamp, not wrap around in 32 bits.
        {1,
         1,
         {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
          std::numeric_limits<int32_t>::max()},
         {255, 0, 255}},
    };
    ClearDeltas(work.get(), 2);
    for (const auto& c : cases) {
        work->deltaGrid.At(c.c, c.m, 1, 0) = c.delta;
    }
    EXPECT_EQ(ApplyDeltas(work.get(), {.smoothing = SmoothingFilter::kWeighted}), 0);
    for (const auto& c : cases) {
        const NodeLab lab = NodeOf(work.get(), 2, c.c, c.m, 1, 0);
        EXPECT_EQ(lab.l, c.expected.l) << c.c << c.m;
        EXPECT_EQ(lab.a, c.expected.a) << c.c << c.m;
        EXPECT_EQ(lab.b, c.expected.b) << c.c << c.m;
    }
    // Untouched nodes and the other tables keep their bytes.
    EXPECT_EQ(NodeOf(work.get(), 2, 1, 1, 0, 0).l, 250);
}

TEST(ApplyDeltas, KeepPaperWhite) {
    for (const int32_t keep : {0, 1}) {
        auto work = NewWork();
        work->keepPaperWhite = keep;
        FillUniformTable(work.get(), 0, 3, {240, 128, 128});
        work->currentTable = 0;
        ForEachNode(3, [&](const GridNode& node) { DeltaAt(work.get(), node) = {5, 6, -7}; });
        ApplyDeltas(work.get(), {.smoothing = SmoothingFilter::kWeighted});
        const NodeLab white = NodeOf(work.get(), 0, 0, 0, 0, 0);
        const NodeLab other = NodeOf(work.get(), 0, 0, 0, 0, 1);
        EXPECT_EQ(other.l, 245);
        if (keep == 1) {
            EXPECT_EQ(white.l, 240);
            EXPECT_EQ(white.a, 128);
            EXPECT_EQ(white.b, 128);
            EXPECT_EQ(work->deltaGrid.At(0, 0, 0, 0).da, 0);
        } else {
            EXPECT_EQ(white.l, 245);
            EXPECT_EQ(white.a, 134);
            EXPECT_EQ(white.b, 121);
        }
    }
}

// Keep Lightness and Keep Paper White hold, and clamped nodes are counted, whatever unit the
// deltas are in and whichever road smoothing takes: none, over the table, over the change.
TEST(ApplyDeltas, PreferencesAndTheClampCountHoldForEveryUnitAndRoad) {
    const struct Road {
        const char* name;
        int32_t applySmoothing;
        bool smoothWholeTable;
    } roads[] = {{"no smoothing", 0, true}, {"table", 1, true}, {"change", 1, false}};
    for (const DeltaUnit unit : {DeltaUnit::kNode, DeltaUnit::kFine}) {
        const int32_t step = unit == DeltaUnit::kFine ? kFineDeltaScale : 1;
        for (const Road& road : roads) {
            for (const int32_t keepLightness : {0, 1}) {
                for (const int32_t keepPaper : {0, 1}) {
                    SCOPED_TRACE(testing::Message()
                                 << (step == 1 ? "node" : "fine") << ", " << road.name
                                 << ", lightness " << keepLightness << ", paper " << keepPaper);
                    auto work = NewWork();
                    FillUniformTable(work.get(), 0, 2, {250, 120, 128});
                    work->lutSlots[0].smoothWholeTable = road.smoothWholeTable;
                    work->currentTable = 0;
                    work->applySmoothing = road.applySmoothing;
                    work->keepLightness = keepLightness;
                    work->keepPaperWhite = keepPaper;
                    ClearDeltas(work.get(), 2);
                    work->deltaGrid.At(0, 0, 0, 0) = {0, 200 * step, 0};  // past a* at paper
                    work->deltaGrid.At(0, 0, 0, 1) = {20 * step, 0, 0};   // past L only
                    work->deltaGrid.At(0, 0, 1, 0) = {0, 200 * step, 0};  // past a*
                    work->deltaGrid.At(0, 1, 0, 0) = {0, 5 * step, 0};    // inside
                    // Past in two channels: one node.
                    work->deltaGrid.At(0, 0, 1, 1) = {20 * step, 200 * step, 0};
                    ApplyDeltas(work.get(),
                                {.unit = unit, .smoothing = SmoothingFilter::kWeighted});
                    EXPECT_EQ(work->clampedNodes,
                              2 + (keepLightness == 1 ? 0 : 1) + (keepPaper == 1 ? 0 : 1));
                    if (keepLightness == 1) {
                        ForEachNode(2, [&](const GridNode& n) {
                            EXPECT_EQ(NodeOf(work.get(), 0, n.c, n.m, n.y, n.k).l, 250) << n.index;
                        });
                    }
                    if (keepPaper == 1 && road.applySmoothing == 0) {
                        EXPECT_EQ(NodeOf(work.get(), 0, 0, 0, 0, 0).a, 120);
                    }
                    if (keepLightness == 0 && road.applySmoothing == 0) {
                        EXPECT_EQ(NodeOf(work.get(), 0, 0, 0, 0, 1).l, 255);
                    }
                }
            }
        }
    }
}

TEST(ApplyDeltas, NothingBeyondTheGridsBytes) {
    for (const int32_t n : {9, 2, 11}) {
        auto work = NewWork();
        LutSlot& slot = work->lutSlots[0];
        std::ranges::fill(slot.clut, 77);
        slot.inputChannels = 4;
        slot.outputChannels = 3;
        slot.gridPoints = n;
        work->currentTable = 0;
        // Changes even where the record's grid is beyond the table's.
        ForEachNode(work->deltaGrid.Points(), [&](const GridNode& node) {
            DeltaAt(work.get(), node) = NodeDelta{1, 1, 1};
        });
        ApplyDeltas(work.get(), {.smoothing = SmoothingFilter::kWeighted});
        const size_t used = static_cast<size_t>(n * n * n * n * 3);
        if (n == 9) {
            EXPECT_EQ(used, 19683u);
        }
        EXPECT_EQ(std::count(slot.clut.begin(), slot.clut.begin() + used, 78),
                  static_cast<ptrdiff_t>(used - 3));  // all but the kept paper white
        EXPECT_EQ(std::count(slot.clut.begin() + used, slot.clut.end(), 77),
                  static_cast<ptrdiff_t>(slot.clut.size() - used));
    }
}

TEST(ApplyDeltas, TablesTheEngineCannotHoldAreLeftAlone) {
    struct Case {
        int32_t inputs, outputs, points;
    };
    for (const Case c : {Case{4, 3, 12}, Case{4, 3, 127}, Case{3, 3, 11}, Case{4, 3, -1}}) {
        auto work = NewWork();
        LutSlot& slot = work->lutSlots[0];
        std::ranges::fill(slot.clut, 77);
        slot.inputChannels = c.inputs;
        slot.outputChannels = c.outputs;
        slot.gridPoints = c.points;
        work->currentTable = 0;
        work->applySmoothing = 1;
        work->deltaGrid.At(0, 0, 0, 1) = NodeDelta{9, 9, 9};
        EXPECT_EQ(ApplyDeltas(work.get(), {.smoothing = SmoothingFilter::kWeighted}), 0);
        EXPECT_EQ(std::count(slot.clut.begin(), slot.clut.end(), 77),
                  static_cast<ptrdiff_t>(slot.clut.size()));
    }
}

TEST(LutTable, IdentityCurvesOnElevenPointsFollowTheTenPercentRule) {
    auto work = NewWork();
    FillUniformTable(work.get(), 0, 11, {0, 0, 0});
    const LutTableView table(&work->lutSlots[0]);
    for (int32_t input = 0; input < 4; ++input) {
        for (int32_t v = 0; v <= 100; ++v) {
            // Eleven points make ten cells of 10 %, so 37 % is cell 3 with fraction 0.7, and 100 %
            // is the last node with fraction 0. The comparison is exact: taking 3 from 3.7 in
            // doubles gives 0.7000000000000002 and would fail.
            const GridPosition p = table.InputPosition(input, v);
            EXPECT_EQ(p.cell, v / 10) << v;
            // Bit for bit the same double.
            EXPECT_EQ(p.fraction, static_cast<double>(v % 10) / 10.0) << v;
        }
    }
}

TEST(LutTable, PositionsFollowTheGridAndTheInputCurve) {
    auto work = NewWork();
    FillUniformTable(work.get(), 0, 9, {0, 0, 0});
    LutSlot& slot = work->lutSlots[0];
    const LutTableView table(&slot);
    // Nine points are 12.5 % apart.
    EXPECT_EQ(table.InputPosition(0, 25).cell, 2);
    EXPECT_EQ(table.InputPosition(0, 25).fraction, 0.0);
    EXPECT_EQ(table.InputPosition(1, 100).cell, 8);
    EXPECT_EQ(table.InputPosition(1, 100).fraction, 0.0);
    // Eight cells span the range, so 30 % lies at 2.4.
    EXPECT_EQ(table.InputPosition(2, 30).cell, 2);
    EXPECT_NEAR(table.InputPosition(2, 30).fraction, 0.4, 1e-12);
    // A curve that doubles its input: 20 % reaches the grid at 40 %, between its entries 51
    // and 52 it interpolates.
    for (size_t i = 0; i < 256; ++i) {
        // The limit keeps the doubled value in a byte; 2 x 128 would otherwise wrap to 0. The view
        // made above sees the new curve, so it reads the slot itself and not a copy.
        slot.inputTables[3][i] = static_cast<uint8_t>(std::min<size_t>(255, 2 * i));
    }
    // 25 % is index 63.75, between entries 126 and 128, which gives 127.5 of 255: exactly half of
    // eight cells.
    EXPECT_EQ(table.InputPosition(3, 25).cell, 4);
    EXPECT_NEAR(table.InputPosition(3, 25).fraction, 0.0, 1e-12);
    const GridPosition p = table.InputPosition(3, 21);  // index 53.55 -> 107.1 of 255
    EXPECT_EQ(p.cell, 3);
    EXPECT_NEAR(p.fraction, 107.1 * 8 / 255 - 3, 1e-12);
    // Out-of-range percentages stay on the grid.
    EXPECT_EQ(table.InputPosition(0, 150).cell, 8);
    EXPECT_EQ(table.InputPosition(0, -20).cell, 0);
}

}  // namespace
}  // namespace vellicor
