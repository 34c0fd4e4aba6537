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
#include <cstring>
#include <tuple>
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
// over every patch finds. Its arrays are the workspace's.
class NearestPlaces {
  public:
    NearestPlaces(int32_t points, ChartFitWorkspace* space, double reach)
        : cellsPerAxis_(std::max(points - 1, 1)),
          limit_(reach * reach),
          start_(space->cellStart),
          sorted_(space->sortedPlaces) {
        const std::vector<std::array<double, 4>>& places = space->places;
        std::vector<size_t>& cellOf = space->cellOf;
        std::vector<size_t>& next = space->cellNext;
        size_t cells = 1;
        for (int axis = 0; axis < 4; ++axis) {
            cells *= static_cast<size_t>(cellsPerAxis_);
        }
        cellOf.resize(places.size());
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
        next.assign(start_.begin(), start_.end() - 1);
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
    std::vector<size_t>& start_;  // the first patch of each cell in sorted_, and the end
    std::vector<std::array<double, 4>>& sorted_;
};

using Channels = FitChannels;
// The lanes of a Channels: the node channels and the zero lane, which every loop that can carry
// it computes too (it stays zero, or holds what no channel reads).
constexpr size_t kLanes = std::tuple_size_v<Channels>;

// out = (data + smoothness + pull) x for the fit on `points` per axis (`nodes` coarse nodes)
// whose patches, weights and pull `space` holds, every lane at once. Each node's sum is the one a
// walk over the pull, the patches in their order and the second differences along each axis in
// turn would add to it, term by term; gathered here node by node, with no node's sum waiting for
// another's. Inlined into a portable caller and into one compiled for wide registers.
[[gnu::always_inline]] inline void ApplyFit(ChartFitWorkspace& space, size_t nodes, int32_t points,
                                            double smoothness, const std::vector<FitChannels>& x,
                                            std::vector<FitChannels>* out) {
    const std::vector<CellCorners>& stencils = space.stencils;
    const std::vector<double>& weights = space.weights;
    const std::vector<double>& pull = space.pull;
    const std::vector<size_t>& start = space.cornerStart;
    const std::vector<uint32_t>& cornerPatch = space.cornerPatch;
    const std::vector<double>& cornerWeight = space.cornerWeight;
    FitChannels* at = space.atPatches.data();
    FitChannels* bends = space.bends.data();
    const FitChannels* from = x.data();
    FitChannels* y = out->data();
    constexpr size_t kBytes = sizeof(FitLanes);
    // The field at every patch, times the patch's weight.
    const size_t patches = stencils.size();
    for (size_t i = 0; i < patches; ++i) {
        const CellCorners& s = stencils[i];
        FitLanes v{};
        for (size_t c = 0; c < CellCorners::kCount; ++c) {
            FitLanes corner;
            std::memcpy(&corner, from[static_cast<size_t>(s.index[c])].data(), kBytes);
            v += s.weight[c] * corner;
        }
        v = v * weights[i];
        std::memcpy(at[i].data(), &v, kBytes);
    }
    // The second difference centred on each node along each axis, where it has one: the centres
    // j = block + along * stride + within, 1 <= along < g - 1.
    const size_t g = static_cast<size_t>(points);
    size_t stride = 1;
    for (size_t axis = 0; axis < 4; ++axis, stride *= g) {
        if (g < 3) {
            break;
        }
        FitChannels* bend = bends + axis * nodes;
        const size_t span = stride * g;
        for (size_t block = 0; block < nodes; block += span) {
            for (size_t j = block + stride; j < block + span - stride; ++j) {
                FitLanes before;
                FitLanes centre;
                FitLanes after;
                std::memcpy(&before, from[j - stride].data(), kBytes);
                std::memcpy(&centre, from[j].data(), kBytes);
                std::memcpy(&after, from[j + stride].data(), kBytes);
                const FitLanes d = smoothness * (before - 2.0 * centre + after);
                std::memcpy(bend[j].data(), &d, kBytes);
            }
        }
    }
    std::array<int32_t, 4> along{};  // the node's place on each axis, axis 0 fastest
    for (size_t j = 0; j < nodes; ++j) {
        FitLanes sum;
        std::memcpy(&sum, from[j].data(), kBytes);
        sum = pull[j] * sum;
        for (size_t e = start[j]; e < start[j + 1]; ++e) {
            FitLanes v;
            std::memcpy(&v, at[cornerPatch[e]].data(), kBytes);
            sum += cornerWeight[e] * v;
        }
        size_t axisStride = 1;
        for (size_t axis = 0; axis < 4; ++axis, axisStride *= g) {
            const FitChannels* bend = bends + axis * nodes;
            const int32_t a = along[axis];
            // As the node after the centre before it, as a centre, as the node before the centre
            // after it.
            FitLanes d;
            if (a >= 2) {
                std::memcpy(&d, bend[j - axisStride].data(), kBytes);
                sum += d;
            }
            if (a >= 1 && a + 2 <= points) {
                std::memcpy(&d, bend[j].data(), kBytes);
                sum -= 2.0 * d;
            }
            if (a + 3 <= points) {
                std::memcpy(&d, bend[j + axisStride].data(), kBytes);
                sum += d;
            }
        }
        std::memcpy(y[j].data(), &sum, kBytes);
        for (size_t axis = 0; axis < 4; ++axis) {
            if (++along[axis] < points) {
                break;
            }
            along[axis] = 0;
        }
    }
}

void ApplyFitPortable(ChartFitWorkspace& space, size_t nodes, int32_t points, double smoothness,
                      const std::vector<FitChannels>& x, std::vector<FitChannels>* out) {
    ApplyFit(space, nodes, points, smoothness, x, out);
}

VELLICOR_FIT_WIDE void ApplyFitWide(ChartFitWorkspace& space, size_t nodes, int32_t points,
                                    double smoothness, const std::vector<FitChannels>& x,
                                    std::vector<FitChannels>* out) {
    ApplyFit(space, nodes, points, smoothness, x, out);
}

// The normal equations of the fit and their solution on the coarse grid. The three channels
// share the equations and are solved side by side, each exactly as it would be alone: one walk
// over the patches' corners serves all three. Its arrays are the workspace's.
class CoarseFit {
  public:
    // The workspace holds the patches' stencils, weights and places on the coarse grid.
    CoarseFit(int32_t points, ChartFitWorkspace* space, double smoothness,
              const ChartFitParameters& parameters)
        : parameters_(parameters),
          points_(points),
          nodes_(static_cast<size_t>(points) * static_cast<size_t>(points) *
                 static_cast<size_t>(points) * static_cast<size_t>(points)),
          space_(*space),
          smoothness_(smoothness) {
        const std::vector<CellCorners>& stencils = space_.stencils;
        const std::vector<double>& weights = space_.weights;
        std::vector<double>& pull = space_.pull;
        std::vector<double>& diagonal = space_.diagonal;
        pull.resize(nodes_);
        diagonal.assign(nodes_, 0.0);
        for (auto* v : {&space_.r, &space_.z, &space_.p, &space_.q}) {
            v->resize(nodes_);
        }
        space_.atPatches.resize(stencils.size());
        space_.bends.resize(4 * nodes_);
        // The corners by node, each node's in the order of the patches and their corners: the
        // order in which a walk over the patches would add to it.
        std::vector<size_t>& start = space_.cornerStart;
        start.assign(nodes_ + 1, 0);
        for (const CellCorners& s : stencils) {
            for (size_t c = 0; c < CellCorners::kCount; ++c) {
                ++start[static_cast<size_t>(s.index[c]) + 1];
            }
        }
        for (size_t j = 0; j < nodes_; ++j) {
            start[j + 1] += start[j];
        }
        space_.cornerPatch.resize(stencils.size() * CellCorners::kCount);
        space_.cornerWeight.resize(stencils.size() * CellCorners::kCount);
        for (size_t i = 0; i < stencils.size(); ++i) {
            const CellCorners& s = stencils[i];
            for (size_t c = 0; c < CellCorners::kCount; ++c) {
                const size_t e = start[static_cast<size_t>(s.index[c])]++;
                space_.cornerPatch[e] = static_cast<uint32_t>(i);
                space_.cornerWeight[e] = s.weight[c];
            }
        }
        for (size_t j = nodes_; j > 0; --j) {
            start[j] = start[j - 1];
        }
        start[0] = 0;
        for (size_t i = 0; i < stencils.size(); ++i) {
            const CellCorners& s = stencils[i];
            for (size_t c = 0; c < CellCorners::kCount; ++c) {
                const size_t j = static_cast<size_t>(s.index[c]);
                diagonal[j] += weights[i] * s.weight[c] * s.weight[c];
            }
        }
        const double density = static_cast<double>(stencils.size()) / static_cast<double>(nodes_);
        const NearestPlaces nearestPlaces(points, space, parameters_.farReach);
        std::array<int32_t, 4> node{};
        for (size_t j = 0; j < nodes_; ++j) {
            const double nearest = nearestPlaces.SquaredDistance(node);
            const double reach = std::clamp((std::sqrt(nearest) - parameters_.nearReach) /
                                                (parameters_.farReach - parameters_.nearReach),
                                            0.0, 1.0);
            pull[j] =
                density * (parameters_.pullNearData + parameters_.pullAwayFromData * reach * reach);
            diagonal[j] += pull[j];
            // The next node in grid order, K fastest.
            for (size_t axis = 4; axis-- > 0;) {
                if (++node[axis] < points) {
                    break;
                }
                node[axis] = 0;
            }
        }
        ForEachSecondDifference([this](size_t before, size_t centre, size_t after) {
            space_.diagonal[before] += smoothness_;
            space_.diagonal[centre] += 4.0 * smoothness_;
            space_.diagonal[after] += smoothness_;
        });
    }

    size_t Nodes() const { return nodes_; }
    size_t Patches() const { return space_.stencils.size(); }

    // The field's channel `ch`, interpolated at patch i.
    double At(size_t i, const std::vector<Channels>& field, size_t ch) const {
        const CellCorners& s = space_.stencils[i];
        double v = 0;
        for (size_t c = 0; c < CellCorners::kCount; ++c) {
            v += s.weight[c] * field[static_cast<size_t>(s.index[c])][ch];
        }
        return v;
    }

    double Weight(size_t i) const { return space_.weights[i]; }

    // Makes patch i count `factor` times as much as it does.
    void Reweigh(size_t i, double factor) {
        const CellCorners& s = space_.stencils[i];
        double& weight = space_.weights[i];
        const double extra = weight * (factor - 1.0);
        weight *= factor;
        for (size_t c = 0; c < CellCorners::kCount; ++c) {
            space_.diagonal[static_cast<size_t>(s.index[c])] += extra * s.weight[c] * s.weight[c];
        }
    }

    // Solves for every channel: the workspace's residuals, one per stencil, the field into
    // `field`. Each channel stops at its own step, as a solve of it alone would.
    void Solve(std::vector<Channels>* field) {
        const std::vector<CellCorners>& stencils = space_.stencils;
        const std::vector<double>& weights = space_.weights;
        const std::vector<Channels>& residuals = space_.residuals;
        const std::vector<double>& diagonal = space_.diagonal;
        std::vector<Channels>& x = *field;
        std::vector<Channels>& r = space_.r;
        std::vector<Channels>& z = space_.z;
        std::vector<Channels>& p = space_.p;
        std::vector<Channels>& q = space_.q;
        x.assign(nodes_, Channels{});
        std::fill(r.begin(), r.end(), Channels{});
        for (size_t i = 0; i < stencils.size(); ++i) {
            const CellCorners& s = stencils[i];
            for (size_t c = 0; c < CellCorners::kCount; ++c) {
                Channels& to = r[static_cast<size_t>(s.index[c])];
                for (size_t ch = 0; ch < kLanes; ++ch) {
                    to[ch] += weights[i] * s.weight[c] * residuals[i][ch];
                }
            }
        }
        const Channels rr0 = Dot(r, r);
        Channels goal{};
        std::array<bool, kLanes> solving{};
        for (size_t ch = 0; ch < kNodeChannels; ++ch) {
            goal[ch] = parameters_.tolerance * parameters_.tolerance * rr0[ch];
            solving[ch] = goal[ch] != 0.0;
        }
        if (!Any(solving)) {
            return;
        }
        for (size_t j = 0; j < nodes_; ++j) {
            for (size_t ch = 0; ch < kLanes; ++ch) {
                z[j][ch] = r[j][ch] / diagonal[j];
            }
        }
        std::copy(z.begin(), z.begin() + static_cast<std::ptrdiff_t>(nodes_), p.begin());
        Channels rz = Dot(r, z);
        for (int32_t iteration = 0; iteration < parameters_.maxIterations; ++iteration) {
            Apply(p, &q);
            const Channels pq = Dot(p, q);
            // A channel that has stopped, and the zero lane, take no step: their x and r stay
            // as they are.
            const bool all = All(solving);
            Channels alpha{};
            for (size_t ch = 0; ch < kNodeChannels; ++ch) {
                alpha[ch] = solving[ch] ? rz[ch] / pq[ch] : 0.0;
            }
            if (all) {
                for (size_t j = 0; j < nodes_; ++j) {
                    for (size_t ch = 0; ch < kLanes; ++ch) {
                        x[j][ch] += alpha[ch] * p[j][ch];
                        r[j][ch] -= alpha[ch] * q[j][ch];
                    }
                }
            } else {
                for (size_t ch = 0; ch < kNodeChannels; ++ch) {
                    if (solving[ch]) {
                        for (size_t j = 0; j < nodes_; ++j) {
                            x[j][ch] += alpha[ch] * p[j][ch];
                            r[j][ch] -= alpha[ch] * q[j][ch];
                        }
                    }
                }
            }
            const Channels rr = Dot(r, r);
            for (size_t ch = 0; ch < kNodeChannels; ++ch) {
                solving[ch] = solving[ch] && !(rr[ch] <= goal[ch]);
            }
            if (!Any(solving)) {
                break;
            }
            for (size_t j = 0; j < nodes_; ++j) {
                for (size_t ch = 0; ch < kLanes; ++ch) {
                    z[j][ch] = r[j][ch] / diagonal[j];
                }
            }
            const Channels next = Dot(r, z);
            Channels beta{};
            for (size_t ch = 0; ch < kNodeChannels; ++ch) {
                if (solving[ch]) {
                    beta[ch] = next[ch] / rz[ch];
                    rz[ch] = next[ch];
                }
            }
            if (All(solving)) {
                for (size_t j = 0; j < nodes_; ++j) {
                    for (size_t ch = 0; ch < kLanes; ++ch) {
                        p[j][ch] = z[j][ch] + beta[ch] * p[j][ch];
                    }
                }
            } else {
                for (size_t ch = 0; ch < kNodeChannels; ++ch) {
                    if (solving[ch]) {
                        for (size_t j = 0; j < nodes_; ++j) {
                            p[j][ch] = z[j][ch] + beta[ch] * p[j][ch];
                        }
                    }
                }
            }
        }
    }

  private:
    static bool Any(const std::array<bool, kLanes>& flags) {
        return flags[0] || flags[1] || flags[2];
    }
    static bool All(const std::array<bool, kLanes>& flags) {
        return flags[0] && flags[1] && flags[2];
    }

    // Per channel, the sum over the nodes in their order.
    Channels Dot(const std::vector<Channels>& a, const std::vector<Channels>& b) const {
        Channels sum{};
        for (size_t j = 0; j < nodes_; ++j) {
            for (size_t ch = 0; ch < kLanes; ++ch) {
                sum[ch] += a[j][ch] * b[j][ch];
            }
        }
        return sum;
    }

    // Visits every second difference x[before] - 2 x[centre] + x[after] along every axis, in
    // the order of the centres along each axis in turn.
    template <typename Visit>
    void ForEachSecondDifference(Visit&& visit) const {
        for (size_t axis = 0; axis < 4; ++axis) {
            ForEachSecondDifference(axis, visit);
        }
    }

    // The same along one axis (0: the fastest in grid order).
    template <typename Visit>
    void ForEachSecondDifference(size_t axis, Visit&& visit) const {
        const size_t g = static_cast<size_t>(points_);
        if (g < 3) {
            return;
        }
        size_t stride = 1;
        for (size_t a = 0; a < axis; ++a) {
            stride *= g;
        }
        // The centres j = block + along * stride + within, 1 <= along < g - 1, in rising j:
        // no division in a walk that runs in every step of the solver.
        const size_t span = stride * g;
        for (size_t block = 0; block < nodes_; block += span) {
            for (size_t j = block + stride; j < block + span - stride; ++j) {
                visit(j - stride, j, j + stride);
            }
        }
    }

    // out = (data + smoothness + pull) x, for every channel (ApplyFit).
    void Apply(const std::vector<Channels>& x, std::vector<Channels>* out) const {
        if (FitWideLanes()) {
            ApplyFitWide(space_, nodes_, points_, smoothness_, x, out);
        } else {
            ApplyFitPortable(space_, nodes_, points_, smoothness_, x, out);
        }
    }

    ChartFitParameters parameters_;
    int32_t points_;
    size_t nodes_;
    ChartFitWorkspace& space_;
    double smoothness_;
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

void SizeChartFit(AdjustWork* work) {
    if (!ChartFitParametersFault(work->chartFit).empty()) {
        return;
    }
    int32_t points = 0;
    for (int32_t table = 0; table < kTableCount; ++table) {
        const LutSlot& slot = work->lutSlots[static_cast<size_t>(table)];
        if (slot.gridPoints > 0) {
            points = std::max(points, std::min(slot.gridPoints, work->chartFit.coarsePoints));
        }
    }
    SizeChartFitWorkspace(&work->chartWorkspace, work->chartPatches.size(), points);
}

bool FitChartField(const AdjustWork& work, const LutSlot& slot, int32_t n,
                   const ChartFitParameters& p, ChartFitWorkspace* space) {
    const int32_t g = std::min(n, p.coarsePoints);

    // The usable patches, in the chart's order; every array within the room it was sized with.
    const size_t chart = work.chartPatches.size();
    space->stencils.resize(chart);
    space->patches.resize(chart);
    space->places.resize(chart);
    space->weights.resize(chart);
    space->residuals.resize(chart);
    size_t usable = 0;
    const double toCoarse = n > 1 ? static_cast<double>(g - 1) / (n - 1) : 0.0;
    for (size_t index = 0; index < chart; ++index) {
        const ChartPatch& patch = work.chartPatches[index];
        if (!ChartPatchUsable(patch)) {
            continue;
        }
        std::array<AxisPlace, 4> place{};
        std::array<double, 4> coordinates{};
        for (size_t axis = 0; axis < 4; ++axis) {
            coordinates[axis] = ChartGridCoordinate(slot, n, axis, patch.cmyk[axis]) * toCoarse;
            place[axis] = PlaceOnAxis(coordinates[axis], g);
        }
        space->stencils[usable] = MultilinearCorners(place, g);
        space->places[usable] = coordinates;
        space->patches[usable] = index;
        Channels& residual = space->residuals[usable];
        for (size_t ch = 0; ch < kNodeChannels; ++ch) {
            residual[ch] = patch.targetLab[ch] - patch.printerLab[ch];
        }
        residual[kNodeChannels] = 0.0;
        space->weights[usable] = ResponseWeight(slot, patch, p) * patch.reach;
        ++usable;
    }
    space->stencils.resize(usable);
    space->patches.resize(usable);
    space->places.resize(usable);
    space->weights.resize(usable);
    space->residuals.resize(usable);
    if (usable == 0) {
        return false;
    }

    const double density = static_cast<double>(usable) / std::pow(g, 4.0);
    const double stiffness = work.applySmoothing == 1 ? p.smoothnessWhenSmoothing : p.smoothness;
    CoarseFit fit(g, space, stiffness * density, p);
    std::vector<Channels>& field = space->field.values;
    fit.Solve(&field);
    // A smooth field that follows most patches may leave a few worse than it found them (a
    // patch whose neighbours ask for another change), up to above the largest error the chart
    // had. Those patches count more, and the field is fitted again.
    const auto patchAt = [&](size_t i) -> const ChartPatch& {
        return work.chartPatches[space->patches[i]];
    };
    double largest = 0;
    for (size_t i = 0; i < usable; ++i) {
        const ChartPatch& patch = patchAt(i);
        largest = std::max(largest, DeltaE2000(Lab(patch.targetLab), Lab(patch.printerLab)));
    }
    for (int32_t round = 0; round < p.guardRounds; ++round) {
        bool reweighed = false;
        for (size_t i = 0; i < fit.Patches(); ++i) {
            const ChartPatch& patch = patchAt(i);
            std::array<double, 3> expected{};
            for (size_t ch = 0; ch < kNodeChannels; ++ch) {
                expected[ch] = patch.printerLab[ch] + fit.At(i, field, ch);
            }
            const double after = DeltaE2000(Lab(patch.targetLab), Lab(expected));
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
        fit.Solve(&field);
    }
    space->field.points = g;
    space->field.toCoarse = toCoarse;
    // L* in L bytes; a* and b* are node units already.
    for (Channels& v : field) {
        v[0] *= kBytesPerLightness;
    }
    return true;
}

}  // namespace vellicor
