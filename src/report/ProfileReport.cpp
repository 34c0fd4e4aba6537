#include "report/ProfileReport.h"

#include <lcms2.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <utility>

#include "colour/LcmsHandles.h"
#include "work/ProfileTables.h"

namespace vellicor {
namespace {

using Cmyk = std::array<double, 4>;

// CMYK in percent to L*a*b* (D50) through one profile, as LittleCMS evaluates it in floating
// point: no precalculated device link, so that a node of the table reads as its stored colour.
class LabLookup {
  public:
    bool Open(std::span<const uint8_t> bytes, int intent, std::string* reason) {
        profile_.reset(
            cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
        if (!profile_) {
            *reason = "LittleCMS cannot open the profile";
            return false;
        }
        lab_.reset(cmsCreateLab4Profile(nullptr));
        transform_.reset(cmsCreateTransform(profile_.get(), TYPE_CMYK_DBL, lab_.get(), TYPE_Lab_DBL,
                                            static_cast<cmsUInt32Number>(intent),
                                            cmsFLAGS_NOCACHE));
        if (!transform_) {
            *reason = std::string("LittleCMS gives no CMYK to Lab transform for the ") +
                      IntentName(intent) + " intent";
            return false;
        }
        // The transform holds the table it evaluates: the profile, a copy of the whole file
        // in LittleCMS's memory, is not kept beside it.
        profile_.reset();
        lab_.reset();
        return true;
    }

    // The caller must provide at least as many elements in lab as in cmyk; the sizes are not
    // compared. LittleCMS reads and writes raw doubles, which is why the asserts check that both
    // element types are packed without padding.
    void Evaluate(std::span<const Cmyk> cmyk, std::span<LabColour> lab) const {
        static_assert(sizeof(Cmyk) == 4 * sizeof(double));
        static_assert(sizeof(cmsCIELab) == 3 * sizeof(double));
        std::vector<cmsCIELab> out(cmyk.size());
        cmsDoTransform(transform_.get(), cmyk.data(), out.data(),
                       static_cast<cmsUInt32Number>(cmyk.size()));
        for (size_t i = 0; i < cmyk.size(); ++i) {
            // The results are copied field by field, so nothing depends on how LabColour is laid
            // out in memory.
            lab[i] = LabColour{out[i].L, out[i].a, out[i].b};
        }
    }

    LabColour Evaluate(const Cmyk& cmyk) const {
        LabColour lab;
        Evaluate(std::span<const Cmyk>(&cmyk, 1), std::span<LabColour>(&lab, 1));
        return lab;
    }

  private:
    // Members are destroyed in reverse order, so the transform goes before the two profiles it was
    // made from.
    ProfileHandle profile_;
    ProfileHandle lab_;
    TransformHandle transform_;
};

// The original and the adjusted profile under one intent.
struct LookupPair {
    LabLookup before;
    LabLookup after;

    bool Open(const ReportRequest& request, int intent, std::string* reason) {
        // The lookup's own message goes into a local string first, so that the caller's reason can
        // name which of the two profiles failed.
        std::string why;
        if (!before.Open(request.original, intent, &why)) {
            *reason = "the original profile: " + why;
            return false;
        }
        if (!after.Open(request.adjusted, intent, &why)) {
            *reason = "the adjusted profile: " + why;
            return false;
        }
        return true;
    }
};

constexpr size_t kBlock = 4096;

// Evaluates both profiles over `cmyk` in blocks, and gives each point's CIEDE2000.
template <typename Visit>
void CompareOver(const LookupPair& pair, std::span<const Cmyk> cmyk, Visit visit) {
    // Both buffers are reused for each block, and the last block may use only part of them: 10,000
    // points run as 4096, 4096 and 1808.
    std::vector<LabColour> before(kBlock);
    std::vector<LabColour> after(kBlock);
    for (size_t start = 0; start < cmyk.size(); start += kBlock) {
        const size_t n = std::min(kBlock, cmyk.size() - start);
        const std::span<const Cmyk> block = cmyk.subspan(start, n);
        pair.before.Evaluate(block, std::span<LabColour>(before.data(), n));
        pair.after.Evaluate(block, std::span<LabColour>(after.data(), n));
        for (size_t i = 0; i < n; ++i) {
            const LabColour& b = before[i];
            const LabColour& a = after[i];
            // Most of a table is left alone by a correction: no need for the full formula.
            const bool same = b.l == a.l && b.a == a.a && b.b == a.b;
            // The index passed on is the position in the whole input, not in the block, so a
            // visitor can use it to address its own array.
            visit(start + i, b, a, same ? 0.0 : DeltaE2000(b, a));
        }
    }
}

// Every combination of `steps` even levels per ink, 0..100 %, cyan slowest, within the
// total-ink limit; made and compared a block at a time, for a 33-point grid holds over a
// million.
template <typename Visit>
void CompareGrid(const LookupPair& pair, int32_t steps, double totalInkLimit, Visit visit) {
    std::vector<Cmyk> block;
    block.reserve(kBlock);
    size_t done = 0;
    // CompareOver counts from 0 for each block, so done shifts the index: the first point of the
    // second block is visited as 4096. done may grow only after the visits, and before the block
    // is cleared.
    const auto flush = [&] {
        CompareOver(pair, block, [&](size_t i, const LabColour& b, const LabColour& a, double dE) {
            visit(done + i, b, a, dE);
        });
        done += block.size();
        block.clear();
    };
    // steps must be at least 2, or this divides by zero. With 11 steps the levels lie 10 % apart.
    const double step = 100.0 / (steps - 1);
    for (int32_t c = 0; c < steps; ++c) {
        for (int32_t m = 0; m < steps; ++m) {
            for (int32_t y = 0; y < steps; ++y) {
                for (int32_t k = 0; k < steps; ++k) {
                    const Cmyk p{c * step, m * step, y * step, k * step};
                    // The small allowance keeps points that lie exactly on the limit despite
                    // rounding in the products. At a limit of 300, C 100 M 100 Y 100 K 0 stays and
                    // the same with K 10 is left out.
                    if (p[0] + p[1] + p[2] + p[3] > totalInkLimit + 1e-9) {
                        continue;
                    }
                    block.push_back(p);
                    if (block.size() == kBlock) {
                        flush();
                    }
                }
            }
        }
    }
    // The last block is rarely full, so it is sent here; an empty one causes no visits.
    flush();
}

// Every combination of `steps` even levels per ink within the total-ink limit, as a list.
std::vector<Cmyk> GridPoints(int32_t steps, double totalInkLimit) {
    // Same order and limit as CompareGrid, but the points are kept, because PlacePatch must return
    // one of them by its index. Eleven steps give at most 14,641 points.
    std::vector<Cmyk> points;
    const double step = 100.0 / (steps - 1);
    for (int32_t c = 0; c < steps; ++c) {
        for (int32_t m = 0; m < steps; ++m) {
            for (int32_t y = 0; y < steps; ++y) {
                for (int32_t k = 0; k < steps; ++k) {
                    const Cmyk p{c * step, m * step, y * step, k * step};
                    if (p[0] + p[1] + p[2] + p[3] <= totalInkLimit + 1e-9) {
                        points.push_back(p);
                    }
                }
            }
        }
    }
    return points;
}

// The evaluation set: every 10 % of each ink within the total-ink limit.
constexpr int32_t kEvaluationSteps = 11;

// Takes the fourth root of the node count, rounds it and multiplies back to check. 14,641 gives
// 11; 14,642 also rounds to 11 but fails the check and gives 0, which EvaluateTable treats as no
// usable grid.
int32_t GridPointsOf(int64_t nodes) {
    const auto points =
        static_cast<int32_t>(std::lround(std::pow(static_cast<double>(nodes), 0.25)));
    const int64_t p = points;
    return p * p * p * p == nodes ? points : 0;
}

void EvaluateTable(const ReportRequest& request, int table, TableReport* out, std::string* reason,
                   bool* failed) {
    out->change = request.tables[static_cast<size_t>(table)];
    out->gridPoints = GridPointsOf(out->change.nodes);
    if (!out->change.adjustable || out->gridPoints < 2) {
        return;
    }
    LookupPair pair;
    if (!pair.Open(request, table, reason)) {
        *failed = true;
        return;
    }
    out->evaluated = true;
    out->nodes = out->change.nodes2000;
    out->movedNodes = out->change.changed2000;
    std::vector<float> within;
    CompareGrid(pair, kEvaluationSteps, request.totalInkLimit,
                [&](size_t, const LabColour&, const LabColour&, double dE) {
                    within.push_back(static_cast<float>(dE));
                });
    out->inkLimited = StatisticsOf(within);
}

// A row of the swatch table: the patch's group, its name and its CMYK.
struct SwatchRow {
    const char* group;
    const char* name;
    Cmyk cmyk;
};

// The standard set: what a printer looks at first when a profile changes.
constexpr SwatchRow kStandardSwatches[] = {
    {"Cyan", "C 10", {10, 0, 0, 0}},
    {"Cyan", "C 25", {25, 0, 0, 0}},
    {"Cyan", "C 50", {50, 0, 0, 0}},
    {"Cyan", "C 75", {75, 0, 0, 0}},
    {"Cyan", "C 100", {100, 0, 0, 0}},
    {"Magenta", "M 10", {0, 10, 0, 0}},
    {"Magenta", "M 25", {0, 25, 0, 0}},
    {"Magenta", "M 50", {0, 50, 0, 0}},
    {"Magenta", "M 75", {0, 75, 0, 0}},
    {"Magenta", "M 100", {0, 100, 0, 0}},
    {"Yellow", "Y 10", {0, 0, 10, 0}},
    {"Yellow", "Y 25", {0, 0, 25, 0}},
    {"Yellow", "Y 50", {0, 0, 50, 0}},
    {"Yellow", "Y 75", {0, 0, 75, 0}},
    {"Yellow", "Y 100", {0, 0, 100, 0}},
    {"Black", "K 10", {0, 0, 0, 10}},
    {"Black", "K 25", {0, 0, 0, 25}},
    {"Black", "K 50", {0, 0, 0, 50}},
    {"Black", "K 75", {0, 0, 0, 75}},
    {"Black", "K 100", {0, 0, 0, 100}},
    {"Overprints", "C+M", {100, 100, 0, 0}},
    {"Overprints", "C+Y", {100, 0, 100, 0}},
    {"Overprints", "M+Y", {0, 100, 100, 0}},
    {"Overprints", "C+M+Y", {100, 100, 100, 0}},
    {"Overprints", "Rich black", {60, 40, 40, 100}},
    // Grey balance of a typical offset press: cyan a little ahead of magenta and yellow.
    {"Neutrals (CMY)", "CMY 25", {25, 19, 19, 0}},
    {"Neutrals (CMY)", "CMY 50", {50, 40, 40, 0}},
    {"Neutrals (CMY)", "CMY 75", {75, 64, 64, 0}},
    {"Neutrals (K)", "K 20", {0, 0, 0, 20}},
    {"Neutrals (K)", "K 40", {0, 0, 0, 40}},
    {"Neutrals (K)", "K 60", {0, 0, 0, 60}},
    {"Skin tones", "Light", {5, 25, 30, 0}},
    {"Skin tones", "Medium", {10, 35, 45, 0}},
    {"Skin tones", "Tan", {15, 45, 55, 5}},
    {"Skin tones", "Dark", {25, 50, 60, 15}},
};

constexpr double kMapBlacks[] = {0, 25, 50, 75};
// 21 samples give steps of 100 / 20 = 5 %, with both 0 and 100 included.
constexpr int32_t kMapSamples = 21;
constexpr int32_t kCurveSamples = 21;

Swatch MakeSwatch(const LookupPair& pair, std::string group, std::string name, const Cmyk& cmyk) {
    Swatch s;
    s.group = std::move(group);
    s.name = std::move(name);
    s.cmyk = cmyk;
    s.before = pair.before.Evaluate(cmyk);
    s.after = pair.after.Evaluate(cmyk);
    s.deltaE = DeltaE2000(s.before, s.after);
    return s;
}

// Where the original profile gives the colour nearest `printer`, among the evaluation set.
Cmyk PlacePatch(const std::vector<Cmyk>& points, const std::vector<LabColour>& labs,
                const LabColour& printer) {
    // points and labs run in parallel, so the index of the nearest colour also finds its CMYK. The
    // squared distance ranks the same as the distance itself and saves the root. On a tie the
    // first point wins, which is the one with less cyan, then less magenta. An empty list gives
    // zero for all inks.
    size_t best = 0;
    double bestDistance = 1e300;
    for (size_t i = 0; i < points.size(); ++i) {
        const double d =
            DeltaE76Squared(labs[i].l - printer.l, labs[i].a - printer.a, labs[i].b - printer.b);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return points.empty() ? Cmyk{} : points[best];
}

std::string SummaryLine(const ProfileReport& report) {
    // An intent is not always a table index: absolute colorimetric is 3 but reads table 1, so it
    // must be mapped before it indexes the array.
    const int table = TableOfIntent(report.intent);
    const TableReport& t = report.tables[static_cast<size_t>(table)];
    std::string line;
    if (!t.evaluated) {
        line = std::string(TableName(table)) + " was not corrected";
    } else {
        line = GroupedNumber(t.change.nodesChanged) + " of " + GroupedNumber(t.change.nodes) +
               " nodes moved";
        // With no node moved there is no mean or maximum to speak of, so the line ends after the
        // counts. The figures cover the moved nodes alone, not the whole grid.
        if (t.change.nodesChanged > 0) {
            line += ", mean " + FixedText(t.movedNodes.mean, 1) + ", max " +
                    FixedText(t.movedNodes.max, 1) + " delta E00";
        }
    }
    if (!report.patches.empty()) {
        line += "; measured patches: " + FixedText(report.patchMeanBefore, 1) + " -> " +
                FixedText(report.patchMeanAfter, 1) + " mean";
    }
    return line;
}

}  // namespace

int TableOfIntent(int intent) {
    switch (intent) {
        case kIntentPerceptual:
            return 0;
        case kIntentSaturation:
            return 2;
        // Both colorimetric intents end here, and so does any unknown number, so the result is
        // always a valid table index.
        default:
            return 1;
    }
}

const char* IntentName(int intent) {
    switch (intent) {
        case kIntentPerceptual:
            return "perceptual";
        case kIntentRelativeColorimetric:
            return "relative colorimetric";
        case kIntentSaturation:
            return "saturation";
        default:
            return "absolute colorimetric";
    }
}

std::string FixedText(double value, int decimals) {
    if (!std::isfinite(value)) {
        return "-";
    }
    char text[64];
    const auto done =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    // to_chars writes no terminating zero, so the end pointer must set the length.
    std::string out(text, done.ptr);
    // No "-0.0": a difference that rounds to nothing has no sign.
    if (out.find_first_not_of("-0.") == std::string::npos && out.front() == '-') {
        // At one decimal -0.04 prints as "-0.0" and becomes "0.0", while -0.06 prints as "-0.1"
        // and keeps its sign.
        out.erase(0, 1);
    }
    return out;
}

std::string GroupedNumber(int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: in 14641 that is
        // before the 6, with three left. The test on i keeps 641 from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    return value < 0 ? "-" + grouped : grouped;
}

int32_t BuildProfileReport(const ReportRequest& request, ProfileReport* report, Failure* failure) {
    std::string reason;
    ProfileReport r;
    r.originalName = request.originalName;
    r.adjustedName = request.adjustedName;
    r.intent = request.intent;
    r.totalInkLimit = request.totalInkLimit;

    // Each table is evaluated through a pair of its own intent: the pair of the report's intent
    // is opened once first, to refuse a profile LittleCMS cannot evaluate before anything else,
    // and again once the round trips and the tables are done, so that the tables of two pairs,
    // or of a pair and a round trip, are never held at once.
    LookupPair pair;
    if (!pair.Open(request, request.intent, &reason)) {
        return Fail(failure, kReportCannotEvaluate, std::move(reason));
    }
    pair = LookupPair();
    // The round trips open the profiles again, each in turn.
    r.roundTripsBefore = MeasureRoundTrips(request.original);
    r.roundTripsAfter = MeasureRoundTrips(request.adjusted, 9, &r.roundTripsBefore);
    for (int table = 0; table < kTableCount; ++table) {
        TableReport& t = r.tables[static_cast<size_t>(table)];
        const int32_t shared = request.tables[static_cast<size_t>(table)].sharedWith;
        if (shared >= 0 && shared < table) {
            t = r.tables[static_cast<size_t>(shared)];
            t.change = request.tables[static_cast<size_t>(table)];
            continue;
        }
        bool failed = false;
        EvaluateTable(request, table, &t, &reason, &failed);
        if (failed) {
            return Fail(failure, kReportCannotEvaluate, std::move(reason));
        }
    }
    if (!pair.Open(request, request.intent, &reason)) {
        return Fail(failure, kReportCannotEvaluate, std::move(reason));
    }

    for (const SwatchRow& row : kStandardSwatches) {
        r.swatches.push_back(MakeSwatch(pair, row.group, row.name, row.cmyk));
    }

    const std::vector<Cmyk> evaluation = GridPoints(kEvaluationSteps, request.totalInkLimit);
    std::vector<LabColour> evaluationLab;
    const bool placing = std::any_of(request.patches.begin(), request.patches.end(),
                                     [](const MeasuredPatch& p) { return !p.hasCmyk; });
    if (placing) {
        evaluationLab.resize(evaluation.size());
        pair.before.Evaluate(evaluation, evaluationLab);
    }
    double sumBefore = 0;
    double sumAfter = 0;
    for (const MeasuredPatch& patch : request.patches) {
        PatchResult p;
        p.patch = patch;
        p.cmyk = patch.hasCmyk ? patch.cmyk : PlacePatch(evaluation, evaluationLab, patch.printer);
        const LabColour before = pair.before.Evaluate(p.cmyk);
        const LabColour after = pair.after.Evaluate(p.cmyk);
        p.predicted =
            LabColour{patch.printer.l + after.l - before.l, patch.printer.a + after.a - before.a,
                      patch.printer.b + after.b - before.b};
        p.deltaBefore = DeltaE2000(patch.target, patch.printer);
        p.deltaAfter = DeltaE2000(patch.target, p.predicted);
        sumBefore += p.deltaBefore;
        sumAfter += p.deltaAfter;
        r.patches.push_back(p);
    }
    if (!r.patches.empty()) {
        r.patchMeanBefore = sumBefore / static_cast<double>(r.patches.size());
        r.patchMeanAfter = sumAfter / static_cast<double>(r.patches.size());
    }
    std::stable_sort(
        r.patches.begin(), r.patches.end(),
        [](const PatchResult& a, const PatchResult& b) { return a.deltaAfter > b.deltaAfter; });
    // A chart has hundreds of patches: the swatches show the worst, which are the ones to look
    // at; the statistics count them all.
    const size_t shown = std::min(r.patches.size(), kMeasuredSwatchesShown);
    for (size_t i = 0; i < shown; ++i) {
        const PatchResult& p = r.patches[i];
        r.swatches.push_back(MakeSwatch(pair, "Measured", p.patch.name, p.cmyk));
    }

    for (const double black : kMapBlacks) {
        DeltaMap map;
        map.black = black;
        map.samples = kMapSamples;
        std::vector<Cmyk> points;
        const double step = 100.0 / (kMapSamples - 1);
        for (int32_t m = 0; m < kMapSamples; ++m) {
            for (int32_t c = 0; c < kMapSamples; ++c) {
                points.push_back(Cmyk{c * step, m * step, 0, black});
            }
        }
        map.deltaE.resize(points.size());
        CompareOver(pair, points, [&](size_t i, const LabColour&, const LabColour&, double dE) {
            map.deltaE[i] = dE;
        });
        r.maps.push_back(std::move(map));
    }

    for (int ink = 0; ink < 4; ++ink) {
        InkCurve& curve = r.curves[static_cast<size_t>(ink)];
        curve.ink = ink;
        std::vector<Cmyk> points;
        for (int32_t i = 0; i < kCurveSamples; ++i) {
            Cmyk p{};
            p[static_cast<size_t>(ink)] = 100.0 * i / (kCurveSamples - 1);
            points.push_back(p);
            curve.percent.push_back(p[static_cast<size_t>(ink)]);
        }
        CompareOver(pair, points, [&](size_t, const LabColour& b, const LabColour& a, double) {
            curve.before.push_back(b.l);
            curve.after.push_back(a.l);
        });
    }

    r.summary = SummaryLine(r);
    *report = std::move(r);
    return kOk;
}

}  // namespace vellicor
