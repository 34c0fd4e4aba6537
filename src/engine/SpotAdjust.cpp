#include "engine/SpotAdjust.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "colour/ColourConversions.h"
#include "colour/DeltaE.h"
#include "engine/LutGrid.h"
#include "work/TableEvaluator.h"

namespace vellicor {
namespace {

// Spot values are float64 throughout.
constexpr double kReach = 12.0;  // colour distance at which a spot's influence ends
constexpr double kStrongLightness = 5.0;
constexpr double kStrongChroma = 7.0;
constexpr double kMaxLightnessGain = 2.0;
constexpr double kMaxChromaGain = 5.1;

struct Triple {
    double l = 0;
    double a = 0;
    double b = 0;
};

int32_t SpotCount(const AdjustWork* work) {
    return std::clamp(work->spotCount, 0, kMeasurementRows);
}

// The colour the table gives for the spot's CMYK: quadrilinear over the 16 corners of its
// cell, in node units. Corners are taken in CLUT order and each weight is the product of the
// C, M, Y, K factors in that order, so the sum is reproducible to the last bit.
Triple PredictedColour(const LutTableView& table, const std::array<int32_t, 4>& cmyk) {
    std::array<AxisPlace, 4> place{};
    for (size_t i = 0; i < 4; ++i) {
        const GridPosition p = table.InputPosition(static_cast<int32_t>(i), cmyk[i]);
        place[i] = AxisPlace{p.cell, p.fraction};
    }
    const std::array<double, 3> lab =
        GridAt<3>(TableUse::kSpotPlacement, place, table.GridPoints(), [&](size_t node) {
            const NodeColour colour = table.Colour(static_cast<int32_t>(node));
            return std::array<double, 3>{colour.l, colour.a, colour.b};
        });
    return Triple{lab[0], lab[1], lab[2]};
}

// Keeps the stored change unless the candidate is larger in magnitude; equal magnitudes keep
// the earlier spot's change.
void Offer(int32_t* stored, double candidate) {
    const double current = *stored;
    if (candidate * candidate > current * current) {
        *stored = RoundHalfAway(candidate);
    }
}

// Spreads one spot: `change` in node units (L bytes, a*, b*), `gain` per component.
void SpreadSpot(AdjustWork* work, const std::array<int32_t, 4>& cmyk, const Triple& change,
                const Triple& gain) {
    const LutTableView table = CurrentTable(static_cast<const AdjustWork*>(work));
    if (table.GridPoints() == 0) {
        return;
    }
    const Triple spot = PredictedColour(table, cmyk);
    ForEachNode(table.GridPoints(), [&](const GridNode& node) {
        const NodeColour colour = table.Colour(node.index);
        const double dl = (spot.l - colour.l) * 100.0 / 255.0;
        const double da = spot.a - colour.a;
        const double db = spot.b - colour.b;
        const double squared = DeltaE76Squared(dl, da, db);
        if (!(squared < kReach * kReach)) {
            return;  // cannot be nearer than the reach; spares the square root
        }
        const double d = std::sqrt(squared);
        if (!(d < kReach)) {
            return;
        }
        const double w = 1.0 - d / kReach;
        NodeDelta& delta = DeltaAt(work, node);
        Offer(&delta.dL, w * change.l * gain.l);
        Offer(&delta.da, w * change.a * gain.a);
        Offer(&delta.db, w * change.b * gain.b);
    });
}

Triple Difference(const std::array<double, 3>& from, const std::array<double, 3>& to) {
    return Triple{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
}

struct Strength {
    double lightness = 0;
    double chroma = 0;
};

Strength StrengthOf(const SpotEntry& entry) {
    const Triple wanted = Difference(entry.printerLab, entry.targetLab);
    const double ca = wanted.a * entry.gain[1];
    const double cb = wanted.b * entry.gain[2];
    return Strength{std::fabs(wanted.l * entry.gain[0]), std::sqrt(ca * ca + cb * cb)};
}

StrongSpotQuestion QuestionFor(const SpotEntry& entry, int32_t index) {
    StrongSpotQuestion q;
    q.spotNumber = index + 1;
    q.cmyk = entry.cmyk;
    q.patch = LabToScreenColour(static_cast<float>(entry.targetLab[0]),
                                static_cast<float>(entry.targetLab[1]),
                                static_cast<float>(entry.targetLab[2]));
    return q;
}

}  // namespace

int32_t SpotAdjust(AdjustWork* work, const SpotSheetState& sheet, StrongAdjustPrompt* prompt) {
    ClearDeltas(work, TableGridPoints(work));
    if (sheet.spotUseAdjusted == 0) {
        SpreadSpotCorrections(work);
    } else {
        ComputeSpotGains(work);
        // The user is asked once per Choose Profile; tables 1 and 2 reuse the answers.
        if (work->currentTable == 0) {
            const int32_t count = SpotCount(work);
            for (int32_t i = 0; i < count; ++i) {
                SpotEntry& entry = work->spotEntries[static_cast<size_t>(i)];
                entry.reduceStrength = 0;
                if (CheckSpotStrength(work, i) == kStrongSpot && prompt != nullptr &&
                    prompt->AskReduceStrength(QuestionFor(entry, i))) {
                    entry.reduceStrength = 1;
                }
            }
        }
        SpreadSpotCorrectionsWithGains(work);
    }
    return 0;
}

int32_t SpreadSpotCorrections(AdjustWork* work) {
    const int32_t count = SpotCount(work);
    const Triple unity{1.0, 1.0, 1.0};
    for (int32_t i = 0; i < count; ++i) {
        const SpotEntry& entry = work->spotEntries[static_cast<size_t>(i)];
        Triple change = Difference(entry.printerLab, entry.targetLab);
        change.l = change.l * 255.0 / 100.0;
        SpreadSpot(work, entry.cmyk, change, unity);
    }
    return 0;
}

int32_t ComputeSpotGains(AdjustWork* work) {
    const int32_t count = SpotCount(work);
    for (int32_t i = 0; i < count; ++i) {
        SpotEntry& entry = work->spotEntries[static_cast<size_t>(i)];
        std::array<double, 3> g{};
        for (size_t c = 0; c < 3; ++c) {
            const double achieved = entry.adjustedLab[c] - entry.printerLab[c];
            g[c] = achieved == 0.0 ? 0.0 : (entry.targetLab[c] - entry.printerLab[c]) / achieved;
            if (!(g[c] >= 0.0)) {
                g[c] = 0.0;  // negative, or no number at all: no second-pass change there
            }
        }
        if (g[0] > kMaxLightnessGain) {
            g[0] = kMaxLightnessGain;
        }
        if (g[1] > kMaxChromaGain) {
            g[2] = g[2] * kMaxChromaGain / g[1];
            g[1] = kMaxChromaGain;
        }
        if (g[2] > kMaxChromaGain) {
            g[1] = g[1] * kMaxChromaGain / g[2];
            g[2] = kMaxChromaGain;
        }
        entry.gain = g;
    }
    return 0;
}

int32_t CheckSpotStrength(const AdjustWork* work, int32_t spotIndex) {
    if (spotIndex < 0 || spotIndex >= kMeasurementRows) {
        return 0;
    }
    const Strength s = StrengthOf(work->spotEntries[static_cast<size_t>(spotIndex)]);
    return (s.lightness > kStrongLightness || s.chroma > kStrongChroma) ? kStrongSpot : 0;
}

int32_t SpreadSpotCorrectionsWithGains(AdjustWork* work) {
    const int32_t count = SpotCount(work);
    for (int32_t i = 0; i < count; ++i) {
        const SpotEntry& entry = work->spotEntries[static_cast<size_t>(i)];
        Triple change = Difference(entry.printerLab, entry.targetLab);
        const Strength s = StrengthOf(entry);
        if (entry.reduceStrength == 1 && s.lightness > kStrongLightness) {
            change.l = change.l * kStrongLightness / s.lightness;
        }
        if (entry.reduceStrength == 1 && s.chroma > kStrongChroma) {
            change.a = change.a * kStrongChroma / s.chroma;
            change.b = change.b * kStrongChroma / s.chroma;
        }
        change.l = change.l * 255.0 / 100.0;
        SpreadSpot(work, entry.cmyk, change, Triple{entry.gain[0], entry.gain[1], entry.gain[2]});
    }
    return 0;
}

}  // namespace vellicor
