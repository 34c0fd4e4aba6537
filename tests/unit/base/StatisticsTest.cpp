#include "base/Statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace vellicor {
namespace {

// 1, 2, ... n in a scrambled order, so that no case passes by being sorted already.
std::vector<double> Scrambled(int n) {
    std::vector<double> values(static_cast<size_t>(n));
    std::iota(values.begin(), values.end(), 1.0);
    for (size_t i = 0; i < values.size(); ++i) {
        std::swap(values[i], values[(i * 7 + 3) % values.size()]);
    }
    return values;
}

struct RankCase {
    int n;
    double p95;  // of 1 .. n
};

TEST(StatisticsTest, NinetyFifthPercentileIsTheNearestRank) {
    const RankCase cases[] = {
        {1, 1},                          // a single value is its own percentile
        {2, 2},                          // ceil(1.9) = 2
        {19, 19},                        // ceil(18.05) = 19: below 20 values it is the largest
        {20, 19},                        // exactly 95 % of 20 lie at or below 19
        {21, 20},                        // ceil(19.95) = 20
        {40, 38}, {100, 95}, {101, 96},  // ceil(95.95) = 96
    };
    for (const RankCase& c : cases) {
        SCOPED_TRACE(c.n);
        std::vector<double> values = Scrambled(c.n);
        const Statistics s = StatisticsOf(values);
        EXPECT_EQ(s.count, c.n);
        EXPECT_EQ(s.p95, c.p95);
        EXPECT_EQ(s.max, c.n);
        EXPECT_DOUBLE_EQ(s.mean, (c.n + 1) / 2.0);
    }
}

TEST(StatisticsTest, ZerosNeedNotBeHeld) {
    // 90 zeros and 10 values: the 95th smallest of the hundred is the fifth of the values.
    std::vector<double> held = Scrambled(10);
    std::vector<double> whole(90, 0.0);
    whole.insert(whole.end(), held.begin(), held.end());
    const Statistics implied = StatisticsOf(held, 90);
    const Statistics stated = StatisticsOf(whole);
    EXPECT_EQ(implied.count, 100);
    EXPECT_EQ(implied.p95, 5);
    EXPECT_EQ(implied.p95, stated.p95);
    EXPECT_DOUBLE_EQ(implied.mean, 0.55);
    EXPECT_DOUBLE_EQ(implied.mean, stated.mean);
    EXPECT_EQ(implied.max, 10);

    // A rank that falls among the zeros is 0, and the values keep their maximum.
    std::vector<double> few = {3, 1};
    const Statistics mostlyZero = StatisticsOf(few, 98);
    EXPECT_EQ(mostlyZero.p95, 0);
    EXPECT_EQ(mostlyZero.max, 3);
    EXPECT_EQ(mostlyZero.count, 100);

    std::vector<double> none;
    const Statistics onlyZeros = StatisticsOf(none, 5);
    EXPECT_EQ(onlyZeros.count, 5);
    EXPECT_EQ(onlyZeros.mean, 0);
    EXPECT_EQ(onlyZeros.p95, 0);
}

TEST(StatisticsTest, UnchangedNodesCountAsZeros) {
    struct Case {
        std::vector<float> values;
        int64_t zeros;
        Statistics want;
    };
    const Case cases[] = {
        {{}, 0, {0, 0, 0, 0}},
        {{}, 10, {10, 0, 0, 0}},
        {{2, 4}, 0, {2, 3, 4, 4}},
        // 95 % of 40 is rank 38: still a zero.
        {{1, 3}, 38, {40, 0.1, 0, 3}},
        // 95 % of 20 is rank 19: the smaller of the two.
        {{3, 1}, 18, {20, 0.2, 1, 3}},
        {{5, 1, 4, 2, 3}, 0, {5, 3, 5, 5}},
    };
    for (const Case& c : cases) {
        std::vector<float> values = c.values;
        const Statistics s = StatisticsOf(values, c.zeros);
        EXPECT_EQ(s.count, c.want.count);
        EXPECT_NEAR(s.mean, c.want.mean, 1e-6);
        EXPECT_EQ(s.p95, c.want.p95) << c.zeros;
        EXPECT_EQ(s.max, c.want.max);
    }
}

TEST(StatisticsTest, FloatsGiveTheFiguresOfTheSameDoubles) {
    const std::vector<float> held = {0.25f, 4.5f, 1.75f, 3.0f, 0.5f};
    std::vector<float> floats = held;
    std::vector<double> doubles(held.begin(), held.end());
    const Statistics a = StatisticsOf(floats, 3);
    const Statistics b = StatisticsOf(doubles, 3);
    EXPECT_EQ(a.count, b.count);
    EXPECT_EQ(a.mean, b.mean);
    EXPECT_EQ(a.p95, b.p95);
    EXPECT_EQ(a.max, b.max);
    // Only the order changes: the same values are still there.
    std::sort(floats.begin(), floats.end());
    std::vector<float> sorted = held;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(floats, sorted);
}

TEST(StatisticsTest, EmptySetGivesZeros) {
    std::vector<double> none;
    const Statistics s = StatisticsOf(none);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.mean, 0);
    EXPECT_EQ(s.p95, 0);
    EXPECT_EQ(s.max, 0);
}

TEST(StatisticsTest, LargestOfNegativeValuesIsNotZero) {
    std::vector<double> values = {-3, -1, -2};
    EXPECT_EQ(StatisticsOf(values).max, -1);
}

}  // namespace
}  // namespace vellicor
