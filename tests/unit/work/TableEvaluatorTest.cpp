// The table evaluator's stages: integer placing of whole percentages, the two interpolations
// against grids whose answer is known, the three-input lookup against LittleCMS, and the Lab
// encodings of the table types.

#include "work/TableEvaluator.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <random>

#include "icc/TagTypes.h"

namespace vellicor {
namespace {

std::vector<uint16_t> Identity(size_t entries, uint16_t top) {
    std::vector<uint16_t> curve(entries);
    for (size_t i = 0; i < entries; ++i) {
        curve[i] = static_cast<uint16_t>(std::lround(static_cast<double>(i) * top / (entries - 1)));
    }
    return curve;
}

TEST(TableEvaluatorTest, WholePercentagesLandExactlyOnAnIdentityCurve) {
    struct Case {
        size_t entries;
        uint16_t top;
        int32_t points;
        int32_t percent;
        int32_t cell;
        double fraction;
    };
    const Case cases[] = {
        {256, 255, 11, 30, 3, 0.0},   {256, 255, 11, 35, 3, 0.5}, {4096, 65535, 11, 100, 10, 0.0},
        {2, 255, 11, 47, 4, 0.7},     {2, 65535, 9, 25, 2, 0.0},  {256, 255, 11, -5, 0, 0.0},
        {256, 255, 11, 140, 10, 0.0},
    };
    for (const Case& c : cases) {
        const std::vector<uint16_t> curve = Identity(c.entries, c.top);
        const AxisPlace place = PlaceWholePercent(curve, c.top, c.points, c.percent);
        EXPECT_EQ(place.cell, c.cell) << c.entries << " entries, " << c.percent << " %";
        // Exact on integers: the fraction is a ratio of integers, not a difference of doubles.
        EXPECT_NEAR(place.fraction, c.fraction, 1e-15) << c.entries << " entries, " << c.percent;
    }
}

// 100 % through an identity curve is the last point itself, with no cell above it: the
// multilinear corners stay on the grid and the lookup gives that node's value.
TEST(TableEvaluatorTest, AWholePercentAtTheTopStaysOnTheGrid) {
    constexpr int32_t kPoints = 3;
    const std::vector<uint16_t> curve = Identity(256, 255);
    std::array<AxisPlace, 4> place{};
    for (size_t axis = 0; axis < 4; ++axis) {
        place[axis] = PlaceWholePercent(curve, 255, kPoints, axis == 1 ? 50 : 100);
    }
    ASSERT_EQ(place[0].cell, kPoints - 1);
    const CellCorners corners = MultilinearCorners(place, kPoints);
    for (size_t c = 0; c < CellCorners::kCount; ++c) {
        EXPECT_LT(corners.index[c], kPoints * kPoints * kPoints * kPoints) << "corner " << c;
    }
    const size_t top = (((2 * kPoints) + 1) * kPoints + 2) * kPoints + 2;  // C 2, M 1, Y 2, K 2
    const std::array<double, 1> value = MultilinearAt<1>(
        place, kPoints, [&](size_t i) { return std::array<double, 1>{i == top ? 7.0 : 0.0}; });
    EXPECT_EQ(value[0], 7.0);
}

TEST(TableEvaluatorTest, RealCoordinatesClampToTheAxis) {
    EXPECT_EQ(PlaceOnAxis(-1.0, 5).cell, 0);
    EXPECT_EQ(PlaceOnAxis(-1.0, 5).fraction, 0.0);
    // The top point is the top of the last cell, never a cell of its own.
    EXPECT_EQ(PlaceOnAxis(4.0, 5).cell, 3);
    EXPECT_EQ(PlaceOnAxis(4.0, 5).fraction, 1.0);
    EXPECT_EQ(PlaceOnAxis(2.25, 5).cell, 2);
    EXPECT_EQ(PlaceOnAxis(2.25, 5).fraction, 0.25);
    EXPECT_EQ(PlaceOnAxis(0.7, 1).cell, 0);
}

// A four-input grid of `n` points holding `f` at its nodes, three values per node.
template <typename F>
std::vector<float> GridOf(int32_t n, F&& f) {
    std::vector<float> nodes;
    for (int32_t c = 0; c < n; ++c)
        for (int32_t m = 0; m < n; ++m)
            for (int32_t y = 0; y < n; ++y)
                for (int32_t k = 0; k < n; ++k) {
                    const std::array<double, 4> x{c / (n - 1.0), m / (n - 1.0), y / (n - 1.0),
                                                  k / (n - 1.0)};
                    for (const double v : f(x)) {
                        nodes.push_back(static_cast<float>(v));
                    }
                }
    return nodes;
}

TEST(TableEvaluatorTest, BothInterpolationsReproduceAnAffineGridAndOnlyOneAProduct) {
    const auto affine = [](const std::array<double, 4>& x) {
        return std::array<double, 3>{10 + 20 * x[0] - 5 * x[3], 3 * x[1] + x[2], -x[0] + 8 * x[3]};
    };
    // Multilinear interpolation reproduces a product of inputs, tetrahedral does not.
    const auto product = [](const std::array<double, 4>& x) {
        return std::array<double, 3>{64 * x[0] * x[1], 64 * x[1] * x[2], 64 * x[0] * x[3]};
    };
    const int32_t n = 5;
    const std::array<double, 4> at{0.33, 0.71, 0.12, 0.58};
    for (const TableUse use : {TableUse::kProfileLookup, TableUse::kChartFit}) {
        const TableEvaluator<4, 3> table(use, n, GridOf(n, affine), {});
        const std::array<double, 3> got = table.GridValuesAt(at);
        const std::array<double, 3> want = affine(at);
        for (size_t c = 0; c < 3; ++c) {
            EXPECT_NEAR(got[c], want[c], 1e-4) << static_cast<int>(use);
        }
    }
    const std::array<double, 3> want = product(at);
    const TableEvaluator<4, 3> multilinear(TableUse::kChartFit, 2, GridOf(2, product), {});
    const TableEvaluator<4, 3> tetrahedral(TableUse::kProfileLookup, 2, GridOf(2, product), {});
    double tetrahedralMiss = 0;
    for (size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(multilinear.GridValuesAt(at)[c], want[c], 1e-4);
        tetrahedralMiss =
            std::max(tetrahedralMiss, std::fabs(tetrahedral.GridValuesAt(at)[c] - want[c]));
    }
    EXPECT_GT(tetrahedralMiss, 1.0);
}

TEST(TableEvaluatorTest, ThreeInputLookupsAgreeWithLittleCms) {
    const int32_t n = 6;
    std::mt19937 random(27);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> nodes(static_cast<size_t>(n * n * n * 4));
    for (float& v : nodes) {
        v = unit(random);
    }
    const TableEvaluator<3, 4> ours(TableUse::kProfileLookup, n, nodes, {});

    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 3, 4);
    ASSERT_NE(lut, nullptr);
    cmsStage* clut = cmsStageAllocCLutFloat(nullptr, n, 3, 4, nodes.data());
    ASSERT_NE(clut, nullptr);
    ASSERT_TRUE(cmsPipelineInsertStage(lut, cmsAT_END, clut));
    for (int trial = 0; trial < 200; ++trial) {
        const std::array<double, 3> in{unit(random), unit(random), unit(random)};
        const float input[3] = {static_cast<float>(in[0]), static_cast<float>(in[1]),
                                static_cast<float>(in[2])};
        float theirs[4] = {};
        cmsPipelineEvalFloat(input, theirs, lut);
        const std::array<double, 4> got = ours.GridValuesAt(in);
        for (size_t c = 0; c < 4; ++c) {
            ASSERT_NEAR(got[c], theirs[c], 1e-5) << "trial " << trial << ", output " << c;
        }
    }
    cmsPipelineFree(lut);
}

TEST(TableEvaluatorTest, EachTableTypeKeepsItsLabEncoding) {
    // L* 100 and a* = b* = 0 as each type encodes them.
    struct Case {
        uint32_t type;
        std::array<double, 3> white;
    };
    const Case cases[] = {
        {kLut8Type, {1.0, 128.0 / 255.0, 128.0 / 255.0}},
        {kLut16Type, {65280.0 / 65535.0, 32768.0 / 65535.0, 32768.0 / 65535.0}},
        {kLutAtoBType, {1.0, 128.0 / 255.0, 128.0 / 255.0}},
        {kLutBtoAType, {1.0, 128.0 / 255.0, 128.0 / 255.0}},
    };
    for (const Case& c : cases) {
        const LabEncoding encoding = LabEncodingOf(c.type);
        const std::array<double, 3> lab = LabFromNormalised(encoding, c.white);
        EXPECT_NEAR(lab[0], 100.0, 1e-9) << TableTypeName(c.type);
        EXPECT_NEAR(lab[1], 0.0, 1e-9) << TableTypeName(c.type);
        EXPECT_NEAR(lab[2], 0.0, 1e-9) << TableTypeName(c.type);
        const std::array<double, 3> back = NormalisedFromLab(encoding, lab);
        for (size_t ch = 0; ch < 3; ++ch) {
            EXPECT_NEAR(back[ch], c.white[ch], 1e-12) << TableTypeName(c.type);
        }
    }
}

}  // namespace
}  // namespace vellicor
