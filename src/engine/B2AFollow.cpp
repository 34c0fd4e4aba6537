#include "engine/B2AFollow.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <span>
#include <vector>

#include "engine/LutGrid.h"
#include "icc/LutTag.h"
#include "icc/TagTypes.h"
#include "work/B2ATables.h"
#include "work/ProfileTables.h"
#include "work/TableEvaluator.h"

namespace vellicor {
namespace {

// Where the original pair already reproduces a node within this, the node aims at its own Lab;
// beyond kOutOfGamut, at what the original pair gave; blended between.
constexpr double kInGamut = 1.0;
constexpr double kOutOfGamut = 3.0;
// A correction smaller than this at a node's CMYK leaves it aiming where it was; larger ones
// fade in, so that the nodes a correction does not reach keep their bytes and no seam opens
// around those it does.
constexpr double kCorrectionFade = 0.5;
constexpr double kClose = 0.01;  // a residual this small (delta E) is met
constexpr int kMaxSteps = 32;
constexpr double kSmallestGain = 0.05;
// Black: the original B2A's K at the node's own Lab is kept when C, M and Y alone reach the
// aim within kBlackCost of what the fixed-point steps reached; else K goes as little of the
// way to the fixed-point result's K as still does, found to 1/64 of the way. A K within
// kBlackClose of the original's is left as it is.
constexpr double kBlackClose = 0.002;
constexpr double kBlackCost = 0.1;
constexpr int kBlackSteps = 8;
constexpr int kBlackHalvings = 6;
constexpr double kDifference = 1e-3;
constexpr double kBentCurveInkMargin = 0.02;

using Lab = LabValues;
using Inks = InkValues;

double Distance(const Lab& a, const Lab& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

double TotalInk(const Inks& inks) {
    return inks[0] + inks[1] + inks[2] + inks[3];
}

// C, M and Y scaled back into [0, 1] and the ink limit, K as it is.
void FitInks(double inkLimit, Inks* inks) {
    for (size_t ch = 0; ch < 3; ++ch) {
        (*inks)[ch] = std::clamp((*inks)[ch], 0.0, 1.0);
    }
    const double colour = (*inks)[0] + (*inks)[1] + (*inks)[2];
    const double room = std::max(0.0, inkLimit - (*inks)[3]);
    if (colour > room) {
        for (size_t ch = 0; ch < 3; ++ch) {
            (*inks)[ch] *= room / colour;
        }
    }
}

using Matrix3 = std::array<std::array<double, 3>, 3>;

double Determinant(const Matrix3& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Newton steps on C, M and Y with K held at `black`, from `inks` toward `aim` through `a2b`,
// staying within [0, 1] and the ink limit. Returns how far from `aim` the result lands.
double SolveWithBlack(const DeviceToLabLookup& a2b, const Lab& aim, double inkLimit, double black,
                      Inks* inks) {
    Inks x = *inks;
    x[3] = black;
    FitInks(inkLimit, &x);
    Lab got = a2b(x);
    double miss = Distance(aim, got);
    for (int step = 0; step < kBlackSteps && miss >= kClose; ++step) {
        Matrix3 j{};
        for (size_t ink = 0; ink < 3; ++ink) {
            const double h = x[ink] < 0.5 ? kDifference : -kDifference;
            Inks y = x;
            y[ink] += h;
            const Lab g = a2b(y);
            for (size_t c = 0; c < 3; ++c) {
                j[c][ink] = (g[c] - got[c]) / h;
            }
        }
        const double det = Determinant(j);
        if (std::abs(det) < 1e-9) {
            break;
        }
        const Lab r{aim[0] - got[0], aim[1] - got[1], aim[2] - got[2]};
        std::array<double, 3> dx{};
        for (size_t col = 0; col < 3; ++col) {
            auto m = j;
            for (size_t row = 0; row < 3; ++row) {
                m[row][col] = r[row];
            }
            dx[col] = Determinant(m) / det;
        }
        bool better = false;
        double length = 1.0;
        for (int halving = 0; halving < 4 && !better; ++halving, length *= 0.5) {
            Inks y = x;
            for (size_t ink = 0; ink < 3; ++ink) {
                y[ink] += length * dx[ink];
            }
            FitInks(inkLimit, &y);
            const Lab g = a2b(y);
            const double m = Distance(aim, g);
            if (m < miss) {
                x = y;
                got = g;
                miss = m;
                better = true;
            }
        }
        if (!better) {
            break;
        }
    }
    *inks = x;
    return miss;
}

// Where the fixed-point steps on the Lab the original B2A is asked for end: its CMYK there,
// through the corrected A2B, should give `aim`. Each CMYK tried is one the original gives
// some Lab, so it keeps the original's ink limit and a black generation of the original's.
struct Reached {
    std::array<double, 4> values{};
    double miss = 0;
};
Reached Reach(const LabToDevice& b2a, const DeviceToLabLookup& after, double inkLimit,
              const Lab& lab, const Lab& aim, const std::array<double, 4>& start, const Lab& now) {
    Reached best{start, Distance(aim, now)};
    Lab bestAsked = lab;
    Lab bestGot = now;
    double gain = 1.0;
    Lab asked = lab;
    for (size_t c = 0; c < 3; ++c) {
        asked[c] += aim[c] - now[c];
    }
    for (int step = 0; step < kMaxSteps && best.miss >= kClose; ++step) {
        const std::array<double, 4> tried = b2a.ValuesAt(asked);
        const Inks triedInks = b2a.InksOf(tried);
        const bool withinLimit = TotalInk(triedInks) <= inkLimit + 1e-9;
        const Lab got = withinLimit ? after(triedInks) : bestGot;
        const double miss = withinLimit ? Distance(aim, got) : best.miss;
        if (miss >= best.miss) {
            // The residual stopped falling: a shorter step from the best so far, until the
            // steps are too short to matter.
            gain *= 0.5;
            if (gain < kSmallestGain) {
                break;
            }
        } else {
            best = {tried, miss};
            bestAsked = asked;
            bestGot = got;
        }
        for (size_t c = 0; c < 3; ++c) {
            asked[c] = bestAsked[c] + gain * (aim[c] - bestGot[c]);
        }
    }
    return best;
}

// Moves a node's CMYK toward `black`, the original B2A's own K at the node's Lab: C, M and Y
// are solved with K held, as near that K as still reaches `aim` within kBlackCost of `*miss`,
// what the fixed-point steps reached. Where the corrected printer cannot make the colour with
// the original K (C, M and Y would run out), K moves no further than it has to. A node whose
// K is already the original's is solved only when the fixed-point steps could not move it
// at all (each step lost ground or left the ink limit), so that it does not stand apart
// from neighbours that moved.
void KeepBlack(const LabToDevice& b2a, const DeviceToLabLookup& after, const Lab& aim,
               double inkLimit, double black, bool moved, std::array<double, 4>* values,
               double* miss) {
    const Inks reached = b2a.InksOf(*values);
    if (std::abs(reached[3] - black) <= kBlackClose && (moved || *miss < kClose)) {
        return;
    }
    const double allowed = std::max(*miss, kClose) + kBlackCost;
    const auto attempt = [&](double share, Inks* inks) {
        *inks = reached;
        return SolveWithBlack(after, aim, inkLimit, reached[3] + share * (black - reached[3]),
                              inks);
    };
    Inks inks{};
    double got = attempt(1.0, &inks);
    if (got > allowed) {
        // The share of the way to `black` that still passes, by halving: 0 (the fixed-point
        // result) passes, 1 did not.
        double pass = 0.0;
        double fail = 1.0;
        for (int halving = 0; halving < kBlackHalvings; ++halving) {
            const double share = 0.5 * (pass + fail);
            Inks tried{};
            const double m = attempt(share, &tried);
            if (m <= allowed) {
                pass = share;
                inks = tried;
                got = m;
            } else {
                fail = share;
            }
        }
        if (pass == 0.0) {
            return;
        }
    }
    *values = b2a.ValuesOf(inks);
    *miss = got;
}

// Writes a node's values as codes; true when a code changed. Rounding may lift a node just
// over the original's ink limit: the largest of C, M and Y gives the difference back.
bool StoreNode(const LabToDevice& b2a, double inkLimit, const std::array<double, 4>& values,
               int32_t precision, size_t node, std::span<uint8_t> clut) {
    std::array<uint32_t, 4> codes{};
    const double codeMax = b2a.CodeMax();
    for (size_t ch = 0; ch < 4; ++ch) {
        codes[ch] = static_cast<uint32_t>(std::lround(std::clamp(values[ch], 0.0, 1.0) * codeMax));
    }
    const auto total = [&] {
        std::array<double, 4> v{};
        for (size_t ch = 0; ch < 4; ++ch) {
            v[ch] = codes[ch] / codeMax;
        }
        return TotalInk(b2a.InksOf(v));
    };
    while (total() > inkLimit + 1e-9) {
        const auto largest = std::max_element(codes.begin(), codes.begin() + 3);
        if (*largest == 0) {
            break;
        }
        --*largest;
    }
    bool changed = false;
    for (size_t ch = 0; ch < 4; ++ch) {
        if (codes[ch] != LoadClutCode(clut, node * 4 + ch, precision)) {
            StoreClutCode(clut, node * 4 + ch, precision, codes[ch]);
            changed = true;
        }
    }
    return changed;
}

// The new colour-table codes of one B2A table; false with a reason when it cannot follow.
bool Follow(const LabToDevice& b2a, const DeviceToLabLookup& before, const DeviceToLabLookup& after,
            int32_t precision, std::span<uint8_t> clut, B2AFollowing* summary) {
    const int32_t n = b2a.GridPoints();
    const std::vector<float>& values = b2a.Values();
    const size_t nodes = values.size() / 4;
    // The original's own ink limit: no new node may use more.
    double inkLimit = 0;
    for (size_t node = 0; node < nodes; ++node) {
        const std::array<double, 4> v{values[node * 4], values[node * 4 + 1], values[node * 4 + 2],
                                      values[node * 4 + 3]};
        inkLimit = std::max(inkLimit, TotalInk(b2a.InksOf(v)));
    }
    summary->nodes = static_cast<int64_t>(nodes);
    const bool keepBlack = b2a.CanInvertOutput();
    // Where output curves bend (some saturate below full value), a colour between nodes can
    // take more ink than the nodes around it; C, M and Y solved with K held keep this far
    // below the limit there. Nodes from the fixed-point steps are the original's own blends.
    const double solvedMargin = b2a.StraightOutput() ? 0.0 : kBentCurveInkMargin;
    double inGamutSum = 0;
    double restSum = 0;
    size_t node = 0;
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            for (int32_t k = 0; k < n; ++k, ++node) {
                const std::array<double, 4> start{values[node * 4], values[node * 4 + 1],
                                                  values[node * 4 + 2], values[node * 4 + 3]};
                const Inks inks = b2a.InksOf(start);
                if (TotalInk(inks) <= 1e-9) {
                    continue;  // paper white stays paper white
                }
                const Lab lab = b2a.NodeLab(i, j, k);
                const Lab was = before(inks);
                const Lab now = after(inks);
                const double gap = Distance(lab, was);
                const double inGamut =
                    std::clamp((kOutOfGamut - gap) / (kOutOfGamut - kInGamut), 0.0, 1.0);
                const double reach = std::min(1.0, Distance(now, was) / kCorrectionFade);
                const auto aimAt = [&](double share) {
                    Lab aim{};
                    for (size_t c = 0; c < 3; ++c) {
                        aim[c] = was[c] + (lab[c] - was[c]) * share * reach;
                    }
                    return aim;
                };
                Lab aim = aimAt(inGamut);
                if (Distance(aim, now) < kClose) {
                    continue;
                }
                Reached reached = Reach(b2a, after, inkLimit, lab, aim, start, now);
                bool inside = inGamut == 1.0;
                if (inGamut < 1.0 && reach > 0.0) {
                    // A colour the original printer could not make may be one the corrected
                    // printer can: aimed at straight (by the fixed-point steps, then with the
                    // original K, which may reach where the original B2A never goes, such as
                    // a red without cyan), it counts as in gamut by how close it comes.
                    Reached straight = Reach(b2a, after, inkLimit, lab, lab, start, now);
                    if (keepBlack) {
                        Inks solved = b2a.InksOf(straight.values);
                        const double miss = SolveWithBlack(after, lab, inkLimit, inks[3], &solved);
                        if (miss < straight.miss) {
                            straight = {b2a.ValuesOf(solved), miss};
                        }
                    }
                    const double nowInGamut = std::clamp(
                        (kOutOfGamut - straight.miss) / (kOutOfGamut - kInGamut), 0.0, 1.0);
                    if (nowInGamut > inGamut) {
                        inside = nowInGamut == 1.0;
                        aim = aimAt(nowInGamut);
                        reached = nowInGamut == 1.0 && reach == 1.0
                                      ? straight
                                      : Reach(b2a, after, inkLimit, lab, aim, start, now);
                    }
                }
                std::array<double, 4> bestValues = reached.values;
                double best = reached.miss;
                if (keepBlack) {
                    KeepBlack(b2a, after, aim, inkLimit - solvedMargin, inks[3],
                              bestValues != start, &bestValues, &best);
                }
                const bool changed = StoreNode(b2a, inkLimit, bestValues, precision, node, clut);
                if (changed) {
                    ++summary->nodesChanged;
                    if (inside) {
                        ++summary->inGamutChanged;
                        inGamutSum += best;
                        summary->inGamutMaxMiss = std::max(summary->inGamutMaxMiss, best);
                    } else {
                        restSum += best;
                        summary->restMaxMiss = std::max(summary->restMaxMiss, best);
                    }
                }
            }
        }
    }
    if (summary->inGamutChanged > 0) {
        summary->inGamutMeanMiss = inGamutSum / static_cast<double>(summary->inGamutChanged);
    }
    const int64_t rest = summary->nodesChanged - summary->inGamutChanged;
    if (rest > 0) {
        summary->restMeanMiss = restSum / static_cast<double>(rest);
    }
    return true;
}

// The corrected table as L*, a* and b*, three floats a node, into `lab`.
void CorrectedLab(const LutTableView& view, std::span<float> lab) {
    for (int32_t node = 0; node < view.NodeCount(); ++node) {
        const NodeColour c = view.Colour(node);
        const std::array<float, 3> colour = LookupLab(c.l, c.a, c.b);
        std::copy(colour.begin(), colour.end(), lab.begin() + static_cast<long>(node) * 3);
    }
}

}  // namespace

void SizeB2AFollow(const AdjustWork& work, B2AFollowWorkspace* space) {
    *space = B2AFollowWorkspace{};
    size_t originalValues = 0;
    size_t correctedValues = 0;
    size_t codeBytes = 0;
    for (int table = 0; table < kTableCount; ++table) {
        const size_t t = static_cast<size_t>(table);
        B2AFollowing& summary = space->planned[t];
        if (!HasB2ATable(work.sourceProfile, table)) {
            continue;
        }
        summary.present = true;
        summary.sharedWith = B2ASharedWith(work.sourceProfile, table);
        if (summary.sharedWith >= 0) {
            // Rebuilt once, by the table whose data it shares: told as that one is.
            const int32_t sharedWith = summary.sharedWith;
            summary = space->planned[static_cast<size_t>(sharedWith)];
            summary.sharedWith = sharedWith;
            continue;
        }
        if (work.sourceProfile.pcs != IccSignature("Lab ")) {
            summary.reason = "the profile connects through XYZ, and B2A tables follow only in Lab";
            continue;
        }
        std::optional<LabToDevice> b2a = ReadB2ATable(work.sourceProfile, table, &summary.reason);
        if (!b2a) {
            continue;
        }
        summary.reason = b2a->WhyNot();
        if (!summary.reason.empty()) {
            continue;
        }
        // The A2B of the same index, or the one whose data it shares.
        int a2bTable = table;
        const LutSlot* slot = &work.lutSlots[t];
        if (slot->sharedWith >= 0 && slot->sharedWith < kTableCount) {
            a2bTable = slot->sharedWith;
            slot = &work.lutSlots[static_cast<size_t>(a2bTable)];
        }
        if (!work.keptTables[static_cast<size_t>(a2bTable)].empty()) {
            // Its A2B is carried over unchanged: so is the B2A.
            summary.reason = std::string("its ") + TableName(table) + " table is kept unchanged";
            continue;
        }
        // Decoded through the codec the load built for the A2B: its curves are those of the
        // tag it shares data with, or the same ones.
        std::optional<OriginalA2B> original = OriginalA2B::Read(
            work.sourceProfile, table, work.tableCodecs[static_cast<size_t>(a2bTable)]);
        if (LutTableView(slot).GridPoints() < 2 || !original) {
            summary.reason = std::string("its ") + TableName(table) + " table is not held";
            continue;
        }
        B2AFollowWorkspace::Table& held = space->tables[t];
        held.a2bTable = a2bTable;
        for (size_t i = 0; i < held.correctedCurves.size(); ++i) {
            held.correctedCurves[i] =
                ToneCurve(slot->inputTables[i], static_cast<uint32_t>(slot->inputTableMax));
        }
        originalValues = std::max(originalValues, original->NodeCount() * 3);
        correctedValues =
            std::max(correctedValues, static_cast<size_t>(LutTableView(slot).NodeCount()) * 3);
        codeBytes = std::max(codeBytes, b2a->Codes().size());
        held.original = std::move(original);
        held.b2a = std::move(b2a);
    }
    space->originalLab.resize(originalValues);
    space->correctedLab.resize(correctedValues);
    space->codes.resize(codeBytes);
}

int32_t FollowB2ATables(AdjustWork* work, B2AFollowWorkspace* space, B2AFollowResult* result) {
    *result = std::move(space->planned);
    space->planned = B2AFollowResult{};
    for (int table = 0; table < kTableCount; ++table) {
        const size_t t = static_cast<size_t>(table);
        B2AFollowing& summary = (*result)[t];
        if (summary.sharedWith >= 0) {
            const int32_t sharedWith = summary.sharedWith;
            const B2AFollowing& rebuilt = (*result)[static_cast<size_t>(sharedWith)];
            if (rebuilt.followed) {
                // Its reason is empty: the copy allocates nothing.
                summary = rebuilt;
                summary.sharedWith = sharedWith;
            }
            continue;
        }
        const B2AFollowWorkspace::Table& held = space->tables[t];
        if (!held.b2a) {
            continue;
        }
        const LutSlot& slot = work->lutSlots[static_cast<size_t>(held.a2bTable)];
        const LutTableView view(&slot);
        const std::span<float> corrected(space->correctedLab.data(),
                                         static_cast<size_t>(view.NodeCount()) * 3);
        CorrectedLab(view, corrected);
        const DeviceToLabLookup after(view.GridPoints(), corrected, &held.correctedCurves);
        const std::span<float> original(space->originalLab.data(), held.original->NodeCount() * 3);
        held.original->DecodeLab(original);
        const DeviceToLabLookup before(held.original->GridPoints(), original,
                                       &held.original->InputCurves());
        const std::span<const uint8_t> codes = held.b2a->Codes();
        const std::span<uint8_t> clut(space->codes.data(), codes.size());
        std::copy(codes.begin(), codes.end(), clut.begin());
        Follow(*held.b2a, before, after, held.b2a->Layout().clutPrecision, clut, &summary);
        const int32_t written = WriteB2AColourTable(work, table, held.b2a->Layout(), clut);
        if (written != 0) {
            // The tables after it were not reached.
            for (size_t later = t + 1; later < result->size(); ++later) {
                (*result)[later] = B2AFollowing{};
            }
            return written;
        }
        summary.followed = true;
    }
    return 0;
}

}  // namespace vellicor
