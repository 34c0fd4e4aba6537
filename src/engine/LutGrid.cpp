#include "engine/LutGrid.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "colour/ColourConversions.h"
#include "engine/Smoothing.h"

namespace vellicor {
namespace {

bool InRange(double v, double low, double high) {
    return v >= low && v <= high;  // false for NaN
}

// The current table's slot index, or -1 when there is no such slot or the record lacks the
// room to correct its table.
int32_t CorrectableSlot(const AdjustWork* work) {
    const int32_t table = work->currentTable;
    if (table < 0 || table >= kLutSlotCount) {
        return -1;
    }
    const int32_t n = LutTableView(&work->lutSlots[static_cast<size_t>(table)]).GridPoints();
    const size_t sliceNodes =
        static_cast<size_t>(n) * static_cast<size_t>(n) * static_cast<size_t>(n);
    if (n > work->deltaGrid.Points() ||
        work->smoothingScratch.size() < kSmoothingArrays * sliceNodes) {
        return -1;
    }
    return table;
}

}  // namespace

LutTableView CurrentTable(const AdjustWork* work) {
    const int32_t table = CorrectableSlot(work);
    return LutTableView(table < 0 ? nullptr : &work->lutSlots[static_cast<size_t>(table)]);
}

LutTableEditor CurrentTable(AdjustWork* work) {
    const int32_t table = CorrectableSlot(work);
    return LutTableEditor(table < 0 ? nullptr : &work->lutSlots[static_cast<size_t>(table)]);
}

int32_t TableGridPoints(const AdjustWork* work) {
    return CurrentTable(work).GridPoints();
}

void ClearDeltas(AdjustWork* work, int32_t n) {
    const int32_t points = std::clamp(n, 0, work->deltaGrid.Points());
    ForEachNode(points, [work](const GridNode& node) { DeltaAt(work, node) = NodeDelta{}; });
}

int32_t ClearLightnessDeltas(AdjustWork* work) {
    ForEachNode(TableGridPoints(work),
                [work](const GridNode& node) { DeltaAt(work, node).dL = 0; });
    return 0;
}

int32_t LightnessCurveDelta(float high, float low, int32_t lByte, float gamma) {
    float t =
        static_cast<float>((static_cast<double>(lByte) - low) / (static_cast<double>(high) - low));
    if (!(t >= 0.0f)) {
        t = 0.0f;
    }
    const double change =
        (std::pow(static_cast<double>(t), static_cast<double>(gamma)) - t) * 255.0;
    if (std::isnan(change)) {
        return 0;
    }
    const double bound = kNodeValueMax;
    return TruncToInt32(std::clamp(change, -bound, bound));
}

std::optional<BandParameters> CheckBand(const BandRequest& request) {
    if (!InRange(request.shiftA, -100.0, 100.0) || !InRange(request.shiftB, -100.0, 100.0) ||
        !InRange(request.chromaHigh, -100.0, 100.0) || !InRange(request.chromaLow, -100.0, 100.0) ||
        !InRange(request.lightHigh, 0.0, 100.0) || !InRange(request.lightLow, 0.0, 100.0)) {
        return std::nullopt;
    }
    // The curve t^gamma has no meaning for an exponent of zero or below (it is not even finite
    // at t = 0): nothing sensible can be written, so the table is left as it is.
    if (!(request.gamma > 0.0f) || !std::isfinite(request.gamma)) {
        return std::nullopt;
    }
    BandParameters band;
    band.gamma = request.gamma;
    band.deltaA = request.shiftA;
    band.deltaB = request.shiftB;
    if (request.shiftUnit == ShiftUnit::kPercent) {
        band.deltaA = static_cast<float>(static_cast<double>(request.shiftA) * 255.0 / 100.0);
        band.deltaB = static_cast<float>(static_cast<double>(request.shiftB) * 255.0 / 100.0);
    }
    band.chromaLow = PercentToNodeScale(request.chromaLow);
    band.chromaHigh = PercentToNodeScale(request.chromaHigh);
    band.lightLow = PercentToNodeScale(request.lightLow);
    band.lightHigh = PercentToNodeScale(request.lightHigh);
    return band;
}

void BandSweep(AdjustWork* work, const BandParameters& band) {
    const LutTableView table = CurrentTable(static_cast<const AdjustWork*>(work));
    const int32_t da = RoundHalfAway(band.deltaA);
    const int32_t db = RoundHalfAway(band.deltaB);

    // The curve depends on the L byte alone: one evaluation per byte value, not per node.
    std::array<int32_t, kNodeValueMax + 1> curve{};
    const float high = static_cast<float>(band.lightHigh);
    const float low = static_cast<float>(band.lightLow);
    for (int32_t lb = std::max(band.lightLow, 0); lb <= std::min(band.lightHigh, kNodeValueMax);
         ++lb) {
        curve[static_cast<size_t>(lb)] = LightnessCurveDelta(high, low, lb, band.gamma);
    }

    // A row of L bytes at a time.
    const int32_t n = table.GridPoints();
    std::array<int32_t, kEngineMaxGridPoints> lightness{};
    const std::span<int32_t> row(lightness.data(), static_cast<size_t>(n));
    for (int32_t c = 0; c < n; ++c) {
        for (int32_t m = 0; m < n; ++m) {
            for (int32_t y = 0; y < n; ++y) {
                table.LoadValues(table.NodeIndex(c, m, y, 0), 0, row);
                NodeDelta* deltas = &work->deltaGrid.At(c, m, y, 0);
                for (size_t k = 0; k < row.size(); ++k) {
                    const int32_t lb = row[k];
                    NodeDelta delta;
                    if (band.chromaLow <= lb && lb <= band.chromaHigh) {
                        delta.da = da;
                        delta.db = db;
                    }
                    if (band.lightLow <= lb && lb <= band.lightHigh) {
                        delta.dL = curve[static_cast<size_t>(lb)];
                    }
                    deltas[k] = delta;
                }
            }
        }
    }
}

int32_t ApplyDeltas(AdjustWork* work, const DeltaRules& rules) {
    // The preferences hold for every mode alike, so they are applied here and nowhere else.
    if (work->keepLightness == 1) {
        ClearLightnessDeltas(work);
    }
    const bool keepPaperWhite = work->keepPaperWhite == 1;
    if (keepPaperWhite && work->deltaGrid.Points() > 0) {
        NodeDelta& white = work->deltaGrid.At(0, 0, 0, 0);
        white.dL = 0;
        white.da = 0;
        white.db = 0;
    }
    LutTableEditor table = CurrentTable(work);
    const int64_t scale = table.Scale();
    const bool fine = rules.unit == DeltaUnit::kFine;
    const auto stored = [fine, scale](int32_t delta) -> int64_t {
        return fine ? FineDeltaToStored(delta, scale) : delta * scale;
    };
    // A table with nodes is the slot currentTable names.
    const bool wholeTable =
        table.GridPoints() == 0 ||
        work->lutSlots[static_cast<size_t>(work->currentTable)].smoothWholeTable;
    if (work->applySmoothing == 1 && !wholeTable) {
        // The table keeps its colours until the filtered change is added to them; the
        // smoothing clamps the deltas to the change each node can take as it goes.
        work->clampedNodes = SmoothCorrection(work, rules.smoothing, keepPaperWhite, rules.unit);
        return 0;
    }
    // The nodes whose change reaches past what the table encodes, before any smoothing.
    int32_t clamped = 0;
    // The table takes the change a row of nodes and a channel at a time: its bytes are stored,
    // which node by node would make the compiler reload the view's fields for every channel,
    // so the range is held in locals and whether a node reached past it kept per node of the
    // row.
    const int32_t n = table.GridPoints();
    std::array<bool, kEngineMaxGridPoints> reachesPast{};
    const std::span<bool> past(reachesPast.data(), static_cast<size_t>(n));
    for (int32_t c = 0; c < n; ++c) {
        for (int32_t m = 0; m < n; ++m) {
            for (int32_t y = 0; y < n; ++y) {
                const NodeDelta* row = &work->deltaGrid.At(c, m, y, 0);
                const int32_t first = table.NodeIndex(c, m, y, 0);
                std::fill(past.begin(), past.end(), false);
                for (int32_t channel = 0; channel < kNodeChannels; ++channel) {
                    const int32_t NodeDelta::*const component =
                        channel == 0 ? &NodeDelta::dL
                                     : (channel == 1 ? &NodeDelta::da : &NodeDelta::db);
                    const int64_t low = table.ValueMin(channel);
                    const int64_t high = table.ValueMax(channel);
                    table.UpdateStored(
                        first, channel, n, [&](int32_t k, int32_t was, int64_t* value) {
                            // Summed in 64 bits: a delta near the int32 limits must clamp, not
                            // wrap.
                            const int64_t asked = was + stored(row[k].*component);
                            past[static_cast<size_t>(k)] =
                                past[static_cast<size_t>(k)] || asked < low || asked > high;
                            *value = asked;
                            return true;
                        });
                }
                clamped += static_cast<int32_t>(std::count(past.begin(), past.end(), true));
            }
        }
    }
    work->clampedNodes = clamped;
    if (work->applySmoothing == 1) {
        SmoothTable(work, rules.smoothing);
    }
    return 0;
}

int32_t TakeChanges(AdjustWork* work, DeltaUnit unit, int32_t c, int32_t m) {
    const LutTableView table = CurrentTable(static_cast<const AdjustWork*>(work));
    const int32_t n = table.GridPoints();
    const int64_t scale = table.Scale();
    const bool fine = unit == DeltaUnit::kFine;
    const auto stored = [fine, scale](int32_t delta) -> int64_t {
        return fine ? FineDeltaToStored(delta, scale) : delta * scale;
    };
    // Nothing is stored in the table here, so node by node the compiler keeps the view's
    // fields in registers.
    int32_t clamped = 0;
    for (int32_t y = 0; y < n; ++y) {
        NodeDelta* row = &work->deltaGrid.At(c, m, y, 0);
        const int32_t first = table.NodeIndex(c, m, y, 0);
        for (int32_t k = 0; k < n; ++k) {
            NodeDelta& delta = row[k];
            bool reachesPast = false;
            const auto change = [&](int32_t channel, int32_t d) {
                const int64_t old = table.Stored(first + k, channel);
                const int64_t asked = old + stored(d);
                const int32_t taken = table.Clamped(channel, asked);
                reachesPast = reachesPast || taken != asked;
                return static_cast<int32_t>(taken - old);
            };
            delta.dL = change(0, delta.dL);
            delta.da = change(1, delta.da);
            delta.db = change(2, delta.db);
            clamped += reachesPast ? 1 : 0;
        }
    }
    return clamped;
}

int64_t FineDeltaToStored(int32_t delta, int64_t scale) {
    const int64_t d = delta;
    if (scale == kFineDeltaScale) {
        return d;
    }
    // Rounded half away from zero onto the table's coarser steps.
    const int64_t step = kFineDeltaScale / scale;
    return d >= 0 ? (d + step / 2) / step : -((-d + step / 2) / step);
}

int32_t PercentToNodeScale(float percent) {
    return TruncToInt32(static_cast<float>(static_cast<double>(percent) * 255.0 / 100.0));
}

}  // namespace vellicor
