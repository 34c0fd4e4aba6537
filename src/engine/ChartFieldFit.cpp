#include "engine/ChartFieldFit.h"

// How the chart correction is fitted.
//
// A chart tells, at a few hundred to a few thousand CMYK values, how far the printer lands
// from the target: r = target - printer. The table should move by r where the data say so,
// vary smoothly between patches, ignore the measuring noise, and leave alone what the chart
// does not reach. A correction fitted patch by patch (each node taking the difference of the
// patches near it) follows the noise and leaves gaps; one shift for the whole table cannot
// follow a drift that differs by hue or by tone.
//
// So the correction is one smooth field over the table's own input space, fitted to all
// patches at once by regularised least squares:
//   - it lives on a coarse grid of coarsePoints per axis laid over the table's grid
//     coordinates (the inks after the table's input curves), so that a patch moves the nodes
//     the table itself would interpolate it from, and a few unknowns per patch keep the fit
//     cheap and well posed;
//   - each patch asks that the field, interpolated multilinearly at its place, equal its r
//     (the data term, one per patch, so that many patches in a region outvote their noise);
//   - a second-difference penalty along each axis keeps the field smooth and lets it carry a
//     gradient across cells without data;
//   - a pull toward zero, negligible within two cells of the nearest patch and strong beyond
//     three, makes the field fade to nothing outside the chart's coverage instead of
//     extrapolating its slope.
// The normal equations are symmetric positive definite and sparse; conjugate gradients with a
// diagonal preconditioner solve them for L*, a* and b* in a few milliseconds. The field is then
// interpolated multilinearly to every node of the real table.
//
// A second pass is the same fit on the first pass's table with the proof made through it: its
// differences are what is left, so it refines the first correction and cannot undo it. Where
// the table already departs from the target and the proof did not follow (a colour the printer
// cannot reach), the patch counts less (ResponseWeight), so that asking it again does not push
// its reachable neighbours past their aim.

#include <algorithm>
#include <cmath>
#include <vector>

#include "colour/DeltaE.h"
#include "engine/ChartAdjust.h"
#include "work/TableEvaluator.h"

namespace vellicor {
namespace {

constexpr double kBytesPerLightness = 255.0 / 100.0;

// The squared distance from a coarse node to the nearest patch, no farther than a reach: the
// patches sorted into the coarse cells that hold them, and only the cells around a node searched,
// ring by ring, until no farther cell can hold a nearer patch. The distance is the one a search
// over every patch finds.
class NearestPlaces {
  public:
    NearestPlaces(int32_t points, const std::vector<std::array<double, 4>>& places, double reach)
        : cellsPerAxis_(std::max(points - 1, 1)), limit_(reach * reach) {
        size_t cells = 1;
        for (int axis = 0; axis < 4; ++axis) {
            cells *= static_cast<size_t>(cellsPerAxis_);
        }
        std::vector<size_t> cellOf(places.size());
        start_.assign(cells + 1, 0);
        for (size_t i = 0; i < places.size(); ++i) {
            size_t cell = 0;
            for (size_t axis = 0; axis < 4; ++axis) {
                cell = cell * static_cast<size_t>(cellsPerAxis_) +
                       static_cast<size_t>(CellOn(places[i][axis]));
            }
            cellOf[i] = cell;
            ++start_[cell + 1];
        }
        for (size_t cell = 0; cell < cells; ++cell) {
            start_[cell + 1] += start_[cell];
        }
        sorted_.resize(places.size());
        std::vector<size_t> next(start_.begin(), start_.end() - 1);
        for (size_t i = 0; i < places.size(); ++i) {
            sorted_[next[cellOf[i]]++] = places[i];
        }
    }

    double SquaredDistance(const std::array<int32_t, 4>& node) const {
        std::array<double, 4> at{};
        for (size_t axis = 0; axis < 4; ++axis) {
            at[axis] = static_cast<double>(node[axis]);
        }
        double nearest = limit_;
        // Ring r holds the cells whose nearest point lies r cells from the node along some axis
        // and no farther along any: every patch outside rings 0..r is at least r + 1 away.
        for (int32_t ring = 0; ring < cellsPerAxis_; ++ring) {
            if (static_cast<double>(ring) * ring >= nearest) {
                break;
            }
            std::array<int32_t, 4> low{};
            std::array<int32_t, 4> high{};
            for (size_t axis = 0; axis < 4; ++axis) {
                low[axis] = std::max(node[axis] - 1 - ring, 0);
                high[axis] = std::min(node[axis] + ring, cellsPerAxis_ - 1);
            }
            std::array<int32_t, 4> cell = low;
            while (true) {
                int32_t gap = 0;
                size_t index = 0;
                for (size_t axis = 0; axis < 4; ++axis) {
                    const int32_t b = cell[axis];
                    gap = std::max(gap, b >= node[axis] ? b - node[axis] : node[axis] - 1 - b);
                    index = index * static_cast<size_t>(cellsPerAxis_) + static_cast<size_t>(b);
                }
                if (gap == ring) {
                    for (size_t i = start_[index]; i < start_[index + 1]; ++i) {
                        const std::array<double, 4>& place = sorted_[i];
                        double d = 0;
                        for (size_t axis = 0; axis < 4 && d < nearest; ++axis) {
                            d += (place[axis] - at[axis]) * (place[axis] - at[axis]);
                        }
                        nearest = std::min(nearest, d);
                    }
                }
                size_t axis = 4;
                while (axis-- > 0) {
                    if (++cell[axis] <= high[axis]) {
                        break;
                    }
                    cell[axis] = low[axis];
                }
                if (axis > 3) {
                    break;
                }
            }
        }
        return nearest;
    }

  private:
    int32_t CellOn(double coordinate) const {
        return std::clamp(static_cast<int32_t>(std::floor(coordinate)), 0, cellsPerAxis_ - 1);
    }

    int32_t cellsPerAxis_;
    double limit_;
    std::vector<size_t> start_;  // the first patch of each cell in sorted_, and the end
    std::vector<std::array<double, 4>> sorted_;
};

// The normal equations of the fit and their solution on the coarse grid.
class CoarseFit {
  public:
    // `places` are the patches' coordinates on the coarse grid, in the order of `stencils`.
    CoarseFit(int32_t points, std::vector<CellCorners> stencils, std::vector<double> weights,
              const std::vector<std::array<double, 4>>& places, double smoothness,
              const ChartFitParameters& parameters)
        : parameters_(parameters),
          points_(points),
          nodes_(static_cast<size_t>(points) * static_cast<size_t>(points) *
                 static_cast<size_t>(points) * static_cast<size_t>(points)),
          stencils_(std::move(stencils)),
          weights_(std::move(weights)),
          smoothness_(smoothness),
          pull_(nodes_),
          diagonal_(nodes_),
          r_(nodes_),
          z_(nodes_),
          p_(nodes_),
          q_(nodes_) {
        for (size_t i = 0; i < stencils_.size(); ++i) {
            const CellCorners& s = stencils_[i];
            for (size_t c = 0; c < CellCorners::kCount; ++c) {
                const size_t j = static_cast<size_t>(s.index[c]);
                diagonal_[j] += weights_[i] * s.weight[c] * s.weight[c];
            }
        }
        const double density = static_cast<double>(stencils_.size()) / static_cast<double>(nodes_);
        const NearestPlaces nearestPlaces(points, places, parameters_.farReach);
        std::array<int32_t, 4> node{};
        for (size_t j = 0; j < nodes_; ++j) {
            const double nearest = nearestPlaces.SquaredDistance(node);
            const double reach = std::clamp((std::sqrt(nearest) - parameters_.nearReach) /
                                                (parameters_.farReach - parameters_.nearReach),
                                            0.0, 1.0);
            pull_[j] =
                density * (parameters_.pullNearData + parameters_.pullAwayFromData * reach * reach);
            diagonal_[j] += pull_[j];
            // The next node in grid order, K fastest.
            for (size_t axis = 4; axis-- > 0;) {
                if (++node[axis] < points) {
                    break;
                }
                node[axis] = 0;
            }
        }
        ForEachSecondDifference([this](size_t before, size_t centre, size_t after) {
            diagonal_[before] += smoothness_;
            diagonal_[centre] += 4.0 * smoothness_;
            diagonal_[after] += smoothness_;
        });
    }

    size_t Nodes() const { return nodes_; }
    size_t Patches() const { return stencils_.size(); }

    // The field, interpolated at patch i.
    double At(size_t i, const std::vector<double>& field) const {
        const CellCorners& s = stencils_[i];
        double v = 0;
        for (size_t c = 0; c < CellCorners::kCount; ++c) {
            v += s.weight[c] * field[static_cast<size_t>(s.index[c])];
        }
        return v;
    }

    double Weight(size_t i) const { return weights_[i]; }

    // Makes patch i count `factor` times as much as it does.
    void Reweigh(size_t i, double factor) {
        const CellCorners& s = stencils_[i];
        const double extra = weights_[i] * (factor - 1.0);
        weights_[i] *= factor;
        for (size_t c = 0; c < CellCorners::kCount; ++c) {
            diagonal_[static_cast<size_t>(s.index[c])] += extra * s.weight[c] * s.weight[c];
        }
    }

    // Solves for one channel: `residuals` one per stencil, the field into `field`.
    void Solve(const std::vector<double>& residuals, std::vector<double>* field) {
        std::vector<double>& x = *field;
        x.assign(nodes_, 0.0);
        std::fill(r_.begin(), r_.end(), 0.0);
        for (size_t i = 0; i < stencils_.size(); ++i) {
            const CellCorners& s = stencils_[i];
            for (size_t c = 0; c < CellCorners::kCount; ++c) {
                r_[static_cast<size_t>(s.index[c])] += weights_[i] * s.weight[c] * residuals[i];
            }
        }
        const double goal = parameters_.tolerance * parameters_.tolerance * Dot(r_, r_);
        if (goal == 0.0) {
            return;
        }
        for (size_t j = 0; j < nodes_; ++j) {
            z_[j] = r_[j] / diagonal_[j];
        }
        p_ = z_;
        double rz = Dot(r_, z_);
        for (int32_t iteration = 0; iteration < parameters_.maxIterations; ++iteration) {
            Apply(p_, &q_);
            const double alpha = rz / Dot(p_, q_);
            for (size_t j = 0; j < nodes_; ++j) {
                x[j] += alpha * p_[j];
                r_[j] -= alpha * q_[j];
            }
            if (Dot(r_, r_) <= goal) {
                break;
            }
            for (size_t j = 0; j < nodes_; ++j) {
                z_[j] = r_[j] / diagonal_[j];
            }
            const double next = Dot(r_, z_);
            const double beta = next / rz;
            rz = next;
            for (size_t j = 0; j < nodes_; ++j) {
                p_[j] = z_[j] + beta * p_[j];
            }
        }
    }

  private:
    static double Dot(const std::vector<double>& a, const std::vector<double>& b) {
        double sum = 0;
        for (size_t j = 0; j < a.size(); ++j) {
            sum += a[j] * b[j];
        }
        return sum;
    }

    // Visits every second difference x[before] - 2 x[centre] + x[after] along every axis.
    template <typename Visit>
    void ForEachSecondDifference(Visit&& visit) const {
        const size_t g = static_cast<size_t>(points_);
        size_t stride = 1;
        for (int axis = 0; axis < 4; ++axis, stride *= g) {
            // along = (j / stride) % g, carried instead of divided: this runs in every step of
            // the solver.
            size_t within = 0;
            size_t along = 0;
            for (size_t j = 0; j < nodes_; ++j) {
                if (along >= 1 && along + 1 < g) {
                    visit(j - stride, j, j + stride);
                }
                if (++within == stride) {
                    within = 0;
                    if (++along == g) {
                        along = 0;
                    }
                }
            }
        }
    }

    // out = (data + smoothness + pull) x
    void Apply(const std::vector<double>& x, std::vector<double>* out) const {
        std::vector<double>& y = *out;
        for (size_t j = 0; j < nodes_; ++j) {
            y[j] = pull_[j] * x[j];
        }
        for (size_t i = 0; i < stencils_.size(); ++i) {
            const CellCorners& s = stencils_[i];
            double v = 0;
            for (size_t c = 0; c < CellCorners::kCount; ++c) {
                v += s.weight[c] * x[static_cast<size_t>(s.index[c])];
            }
            v *= weights_[i];
            for (size_t c = 0; c < CellCorners::kCount; ++c) {
                y[static_cast<size_t>(s.index[c])] += s.weight[c] * v;
            }
        }
        ForEachSecondDifference([&](size_t before, size_t centre, size_t after) {
            const double d = smoothness_ * (x[before] - 2.0 * x[centre] + x[after]);
            y[before] += d;
            y[centre] -= 2.0 * d;
            y[after] += d;
        });
    }

    ChartFitParameters parameters_;
    int32_t points_;
    size_t nodes_;
    std::vector<CellCorners> stencils_;
    std::vector<double> weights_;  // one per stencil
    double smoothness_;
    std::vector<double> pull_;
    std::vector<double> diagonal_;
    std::vector<double> r_;
    std::vector<double> z_;
    std::vector<double> p_;
    std::vector<double> q_;
};

LabColour Lab(const std::array<double, 3>& v) {
    return LabColour{v[0], v[1], v[2]};
}

// How much a patch counts in the fit, from how the printer answered the table's earlier
// corrections. Where the table already departs from the target by d (a first pass moved it
// there to meet a printer that was d short), a printer that follows leaves little of d in
// target - printer; one that cannot reach the colour (outside its gamut, beyond its ink limit)
// still shows about d. Asking such a patch again would only push its neighbours further, so
// it counts by the share of d the printer took. A table that still holds the target's colours
// (a first pass) gives every patch its full weight.
double ResponseWeight(const LutSlot& slot, const ChartPatch& patch, const ChartFitParameters& p) {
    const std::array<double, 3> table = TableLabAt(slot, patch.cmyk);
    double departure = 0;
    double along = 0;
    for (size_t ch = 0; ch < 3; ++ch) {
        const double d = table[ch] - patch.targetLab[ch];
        departure += d * d;
        along += (patch.targetLab[ch] - patch.printerLab[ch]) * d;
    }
    if (departure < p.settledDeparture * p.settledDeparture) {
        return 1.0;
    }
    const double taken = 1.0 - along / departure;
    return std::clamp(taken / p.fullResponse, p.leastWeight, 1.0);
}

}  // namespace

double ChartGridCoordinate(const LutSlot& slot, int32_t n, size_t input, double percent) {
    const double p = std::clamp(std::isfinite(percent) ? percent : 0.0, 0.0, 100.0);
    return CurveToGrid(slot.inputTables[input], static_cast<uint32_t>(slot.inputTableMax),
                       p / 100.0, n);
}

bool ChartPatchUsable(const ChartPatch& patch) {
    const auto finite = [](double v) { return std::isfinite(v); };
    return std::all_of(patch.cmyk.begin(), patch.cmyk.end(), finite) &&
           std::all_of(patch.targetLab.begin(), patch.targetLab.end(), finite) &&
           std::all_of(patch.printerLab.begin(), patch.printerLab.end(), finite);
}

bool FitChartField(const AdjustWork& work, const LutSlot& slot, int32_t n,
                   const ChartFitParameters& p, ChartField* out) {
    const int32_t g = std::min(n, p.coarsePoints);

    std::vector<CellCorners> stencils;
    std::vector<double> weights;
    std::vector<std::array<double, 4>> places;
    std::vector<ChartPatch> aimed;  // the usable patches, in the order of the stencils
    std::array<std::vector<double>, kNodeChannels> residuals;
    stencils.reserve(work.chartPatches.size());
    weights.reserve(work.chartPatches.size());
    aimed.reserve(work.chartPatches.size());
    places.reserve(work.chartPatches.size());
    for (auto& channel : residuals) {
        channel.reserve(work.chartPatches.size());
    }
    const double toCoarse = n > 1 ? static_cast<double>(g - 1) / (n - 1) : 0.0;
    for (const ChartPatch& patch : work.chartPatches) {
        if (!ChartPatchUsable(patch)) {
            continue;
        }
        std::array<AxisPlace, 4> place{};
        std::array<double, 4> coordinates{};
        for (size_t axis = 0; axis < 4; ++axis) {
            coordinates[axis] = ChartGridCoordinate(slot, n, axis, patch.cmyk[axis]) * toCoarse;
            place[axis] = PlaceOnAxis(coordinates[axis], g);
        }
        stencils.push_back(MultilinearCorners(place, g));
        places.push_back(coordinates);
        aimed.push_back(patch);
        for (size_t ch = 0; ch < kNodeChannels; ++ch) {
            residuals[ch].push_back(patch.targetLab[ch] - patch.printerLab[ch]);
        }
        weights.push_back(ResponseWeight(slot, patch, p) * patch.reach);
    }
    if (stencils.empty()) {
        return false;
    }

    const double density = static_cast<double>(stencils.size()) / std::pow(g, 4.0);
    const double stiffness = work.applySmoothing == 1 ? p.smoothnessWhenSmoothing : p.smoothness;
    CoarseFit fit(g, std::move(stencils), std::move(weights), places, stiffness * density, p);
    std::array<std::vector<double>, kNodeChannels>& field = out->values;
    for (size_t ch = 0; ch < kNodeChannels; ++ch) {
        fit.Solve(residuals[ch], &field[ch]);
    }
    // A smooth field that follows most patches may leave a few worse than it found them (a
    // patch whose neighbours ask for another change), up to above the largest error the chart
    // had. Those patches count more, and the field is fitted again.
    double largest = 0;
    for (const ChartPatch& patch : aimed) {
        largest = std::max(largest, DeltaE2000(Lab(patch.targetLab), Lab(patch.printerLab)));
    }
    for (int32_t round = 0; round < p.guardRounds; ++round) {
        bool reweighed = false;
        for (size_t i = 0; i < fit.Patches(); ++i) {
            std::array<double, 3> expected{};
            for (size_t ch = 0; ch < kNodeChannels; ++ch) {
                expected[ch] = aimed[i].printerLab[ch] + fit.At(i, field[ch]);
            }
            const double after = DeltaE2000(Lab(aimed[i].targetLab), Lab(expected));
            // A patch the printer did not follow earlier would not follow this either: the
            // prediction does not hold there, and asking it again is what its weight avoids.
            if (fit.Weight(i) >= 1.0 && after > largest) {
                fit.Reweigh(i, p.guardWeight);
                reweighed = true;
            }
        }
        if (!reweighed) {
            break;
        }
        for (size_t ch = 0; ch < kNodeChannels; ++ch) {
            fit.Solve(residuals[ch], &field[ch]);
        }
    }
    out->points = g;
    out->toCoarse = toCoarse;
    // L* in L bytes; a* and b* are node units already.
    for (double& v : field[0]) {
        v *= kBytesPerLightness;
    }
    return true;
}

}  // namespace vellicor
