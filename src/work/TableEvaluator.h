#pragma once
// The one evaluator of colour tables. Every table the program looks colours up in is a chain of
// stages: input curves (one or two per channel), a grid of nodes, the output side (a matrix and
// output curves) and the encoding of its values. This file holds the input, grid and encoding
// stages and the one choice of interpolation; NodeCodec (work/NodeCodec.h) is the output side
// of device-to-Lab tables, between their colour-table codes and node values.

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "colour/LabEncoding.h"
#include "icc/ToneCurve.h"

namespace vellicor {

// How a grid is interpolated between its nodes.
enum class GridInterpolation {
    // Three inputs: the cube's tetrahedron around the point. Four inputs: that on the two
    // planes of the last input around the point, then linear between them.
    kTetrahedral,
    // Every corner of the point's cell, weighted by the product of its axes' fractions.
    kMultilinear,
};

// What a table is looked up for. The interpolation of each is chosen here and nowhere else.
enum class TableUse {
    // What colour systems will compute from the written profile: B2A tables follow the
    // corrected A2B as a colour system will evaluate the pair.
    kProfileLookup,
    // The chart correction's picture of the table it corrects.
    kChartFit,
    // A spot colour's place in the table: its integer percentages on the grid.
    kSpotPlacement,
};

constexpr GridInterpolation InterpolationFor(TableUse use) {
    switch (use) {
        case TableUse::kProfileLookup:
            // Colour systems (LittleCMS among them) evaluate three-input tables tetrahedrally,
            // and four-input ones tetrahedrally in three inputs and linearly in the fourth: a
            // B2A rebuilt against another interpolation would contradict its A2B between
            // nodes.
            return GridInterpolation::kTetrahedral;
        case TableUse::kChartFit:
            // The fit spreads each patch over the corners of its cell with multilinear
            // weights, and the field it fits reaches the nodes the same way; the table it
            // corrects is read with the same weights, so that the fit and the table agree on
            // what a patch shows.
            return GridInterpolation::kMultilinear;
        case TableUse::kSpotPlacement:
            // A spot moves the nodes around it by how far their colour lies from the spot's;
            // the spot's colour is the multilinear blend of its cell, reproducible to the
            // last bit from integer places (PlaceWholePercent).
            return GridInterpolation::kMultilinear;
    }
    return GridInterpolation::kMultilinear;
}

// Where a point falls on a grid axis: between point `cell` and the next, `fraction` of the way.
struct AxisPlace {
    int32_t cell = 0;
    double fraction = 0.0;
};

// A grid coordinate 0..points-1 as a cell and a fraction, clamped to the axis; the last point
// is the top of the last cell. An axis of one point has one cell.
inline AxisPlace PlaceOnAxis(double coordinate, int32_t points) {
    if (points < 2) {
        return AxisPlace{};
    }
    const double top = points - 1;
    const double s = std::clamp(coordinate, 0.0, top);
    const int32_t cell = std::min(static_cast<int32_t>(s), points - 2);
    return AxisPlace{cell, s - cell};
}

// The input stage: x in [0, 1] through a curve, as a grid coordinate 0..points-1.
inline double CurveToGrid(const ToneCurve& curve, double x, int32_t points) {
    return curve.Evaluate(x) * (points - 1);
}
// The same through a curve held as samples (a slot's input tables).
inline double CurveToGrid(std::span<const uint16_t> samples, uint32_t sampleMax, double x,
                          int32_t points) {
    return ToneCurve::EvaluateSamples(samples, sampleMax, x) * (points - 1);
}

// The input stage for whole percentages (0..100) through a sampled curve, computed on integers
// so that an identity curve on 11 points gives exactly cell = percent / 10 and fraction =
// (percent % 10) / 10, whatever the curve's length and output scale. The cell may be the last
// point itself (fraction 0) at the top of the curve.
AxisPlace PlaceWholePercent(std::span<const uint16_t> samples, int64_t sampleMax, int32_t points,
                            int32_t percent);

// The 16 corners of a four-input grid's cell around a point and their multilinear weights, in
// grid order (the first input slowest); each weight is the product of the axes' factors in
// input order, so that sums over the corners reproduce to the last bit.
struct CellCorners {
    static constexpr size_t kCount = 16;
    std::array<int32_t, kCount> index{};
    std::array<double, kCount> weight{};
};
CellCorners MultilinearCorners(const std::array<AxisPlace, 4>& place, int32_t points);

// The grid stage, multilinear, of a four-input grid whose node `i` gives `nodeAt(i)` (an array
// of C values, `i` a size_t): the corners' values summed in grid order.
template <size_t C, typename NodeAt>
std::array<double, C> MultilinearAt(const std::array<AxisPlace, 4>& place, int32_t points,
                                    NodeAt&& nodeAt) {
    const CellCorners corners = MultilinearCorners(place, points);
    std::array<double, C> sum{};
    for (size_t c = 0; c < CellCorners::kCount; ++c) {
        const std::array<double, C> node = nodeAt(static_cast<size_t>(corners.index[c]));
        for (size_t v = 0; v < C; ++v) {
            sum[v] += corners.weight[c] * node[v];
        }
    }
    return sum;
}

// The grid stage, tetrahedral, in the cube of a three-input grid of `points` per axis whose
// lowest node is `base`: node `i` gives `nodeAt(i)` (an array of C values).
template <size_t C, typename NodeAt>
std::array<double, C> TetrahedralAt(size_t base, size_t points, const std::array<double, 3>& f,
                                    NodeAt&& nodeAt) {
    const std::array<size_t, 3> strides{points * points, points, 1};
    std::array<size_t, 3> order{0, 1, 2};
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return f[a] > f[b]; });
    const size_t i1 = base + strides[order[0]];
    const size_t i2 = i1 + strides[order[1]];
    const size_t i3 = i2 + strides[order[2]];
    const std::array<double, C> p0 = nodeAt(base);
    const std::array<double, C> p1 = nodeAt(i1);
    const std::array<double, C> p2 = nodeAt(i2);
    const std::array<double, C> p3 = nodeAt(i3);
    const double w0 = 1.0 - f[order[0]];
    const double w1 = f[order[0]] - f[order[1]];
    const double w2 = f[order[1]] - f[order[2]];
    const double w3 = f[order[2]];
    std::array<double, C> out{};
    for (size_t c = 0; c < C; ++c) {
        out[c] = w0 * p0[c] + w1 * p1[c] + w2 * p2[c] + w3 * p3[c];
    }
    return out;
}

// The grid stage: a grid of `points` per axis, of three or four inputs, whose node `i` (in
// grid order, the first input slowest) gives `nodeAt(i)`, at `place`, interpolated as `use`
// asks. Three-input grids (Lab-to-device tables) are only looked up as profiles are, so they
// have the tetrahedral form alone.
template <size_t C, size_t Inputs, typename NodeAt>
std::array<double, C> GridAt([[maybe_unused]] TableUse use,
                             const std::array<AxisPlace, Inputs>& place, int32_t points,
                             NodeAt&& nodeAt) {
    static_assert(Inputs == 3 || Inputs == 4, "tables of three or four inputs");
    if constexpr (Inputs == 3) {
        assert(InterpolationFor(use) == GridInterpolation::kTetrahedral);
    }
    const size_t n = static_cast<size_t>(points);
    if constexpr (Inputs == 4) {
        if (InterpolationFor(use) == GridInterpolation::kMultilinear) {
            return MultilinearAt<C>(place, points, nodeAt);
        }
    }
    const size_t cube =
        (static_cast<size_t>(place[0].cell) * n + static_cast<size_t>(place[1].cell)) * n +
        static_cast<size_t>(place[2].cell);
    const std::array<double, 3> f{place[0].fraction, place[1].fraction, place[2].fraction};
    if constexpr (Inputs == 3) {
        return TetrahedralAt<C>(cube, n, f, nodeAt);
    } else {
        // The two planes of the last input around the point, each in steps of n nodes.
        const auto plane = [&](int32_t k) {
            return TetrahedralAt<C>(cube, n, f, [&](size_t i) {
                // Node i of the three-input cube, on plane k.
                return nodeAt(i * n + static_cast<size_t>(k));
            });
        };
        const std::array<double, C> low = plane(place[3].cell);
        const std::array<double, C> high = plane(place[3].cell + 1);
        std::array<double, C> out{};
        for (size_t c = 0; c < C; ++c) {
            out[c] = low[c] + place[3].fraction * (high[c] - low[c]);
        }
        return out;
    }
}

// A table held for lookups: `Inputs` input curves (each optionally followed by a second, as a
// lutBtoA's M curves follow its B curves), a grid of `Outputs` floats per node in grid order
// (the first input slowest), interpolated as its use asks, and `Outputs` output curves.
template <size_t Inputs, size_t Outputs>
class TableEvaluator {
  public:
    TableEvaluator() = default;
    TableEvaluator(TableUse use, int32_t points, std::vector<float> nodes,
                   std::array<ToneCurve, Inputs> inputCurves)
        : use_(use),
          points_(points),
          nodes_(std::move(nodes)),
          inputCurves_(std::move(inputCurves)) {}

    // Curves that follow the input curves, channel by channel.
    void SetSecondInputCurves(const std::array<ToneCurve, Inputs>& curves) {
        secondCurves_ = curves;
        hasSecondCurves_ = true;
    }
    void SetOutputCurves(const std::array<ToneCurve, Outputs>& curves) { outputCurves_ = curves; }

    int32_t GridPoints() const { return points_; }
    const std::vector<float>& Nodes() const { return nodes_; }

    // The grid's values at `in` (each in [0, 1]), before the output curves.
    std::array<double, Outputs> GridValuesAt(const std::array<double, Inputs>& in) const {
        std::array<AxisPlace, Inputs> place{};
        for (size_t i = 0; i < Inputs; ++i) {
            double g = inputCurves_[i].Evaluate(in[i]);
            if (hasSecondCurves_) {
                g = secondCurves_[i].Evaluate(g);
            }
            place[i] = PlaceOnAxis(g * (points_ - 1), points_);
        }
        return GridAt<Outputs>(use_, place, points_, [this](size_t node) {
            const float* p = &nodes_[node * Outputs];
            std::array<double, Outputs> v{};
            for (size_t c = 0; c < Outputs; ++c) {
                v[c] = p[c];
            }
            return v;
        });
    }

    // The output stage: grid values through the output curves.
    std::array<double, Outputs> OutputOf(const std::array<double, Outputs>& values) const {
        std::array<double, Outputs> out{};
        for (size_t ch = 0; ch < Outputs; ++ch) {
            out[ch] = outputCurves_[ch].Evaluate(values[ch]);
        }
        return out;
    }

  private:
    TableUse use_ = TableUse::kProfileLookup;
    int32_t points_ = 0;
    std::vector<float> nodes_;
    std::array<ToneCurve, Inputs> inputCurves_{};
    bool hasSecondCurves_ = false;
    std::array<ToneCurve, Inputs> secondCurves_{};
    std::array<ToneCurve, Outputs> outputCurves_{};
};

// The Lab encoding of a table type's values (lut8, lut16, lutAtoB, lutBtoA).
LabEncoding LabEncodingOf(uint32_t tableType);

// The encoding stage of a Lab side: the connection space's normalised [0, 1] triple as L*, a*,
// b*, and back (clamped to [0, 1]). The legacy 16-bit encoding puts L* 100 at 0xFF00 and a* 0
// at 0x8000; the others put L* 100 at the top and a* 0 at 128/255.
std::array<double, 3> LabFromNormalised(LabEncoding encoding, const std::array<double, 3>& y);
std::array<double, 3> NormalisedFromLab(LabEncoding encoding, const std::array<double, 3>& lab);

}  // namespace vellicor
