// A profile whose tables hold the colours of a lut8 profile, written as lut16 or lutAtoB with
// identity or shaped curves, comes out of every mode with the colours the adjusted lut8
// profile has, to within one step of the 8-bit encoding.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "engine/AccurateAdjust.h"
#include "engine/LutGrid.h"
#include "engine/QuickAdjust.h"
#include "engine/SpotAdjust.h"
#include "fixtures/ProfileGenerator.h"
#include "fixtures/TempDir.h"
#include "work/ProfileTables.h"

namespace vellicor {
namespace {

using fixtures::GenerateProfile;
using fixtures::GeneratorOptions;
using fixtures::TableType;
using fixtures::TempDir;
using fixtures::WriteBytesToFile;

// Accepts each reduction, so the second spot pass runs with the reduced change where a spot is
// strong.
class AnswerYes : public StrongAdjustPrompt {
  public:
    bool AskReduceStrength(const StrongSpotQuestion&) override { return true; }
};

// The settings are written into a freshly initialised record before the profile is loaded, so
// loading must leave them in place.
struct Mode {
    const char* name;
    std::function<void(AdjustWork*, AccurateSheetState*, SpotSheetState*)> setUp;
};

// Each spot wants +3, -4, +2.5, and the adjusted print has moved by +1, -1, +1. In the second pass
// the L gain of 3 is capped at 2, which asks for 3 x 2 = 6, more than the limit of 5, so the
// prompt is used. In the first pass the adjusted colours are filled in but not counted.
void SetSpots(AdjustWork* work, SpotSheetState* sheet, bool secondPass) {
    work->adjustMode = kModeSpot;
    sheet->spotUseAdjusted = secondPass ? 1 : 0;
    // Printer colours near what the model prints for these inks, so that nodes lie in reach.
    const std::array<std::array<int32_t, 4>, 4> inks = {
        {{0, 0, 0, 0}, {100, 0, 0, 0}, {40, 30, 30, 0}, {20, 10, 70, 10}}};
    const std::array<std::array<double, 3>, 4> printer = {
        {{94, 0, -2}, {55, -37, -50}, {60, 1, -2}, {72, -3, 45}}};
    work->spotCount = static_cast<int32_t>(inks.size());
    work->spotAdjustedCount = secondPass ? work->spotCount : 0;
    for (size_t i = 0; i < inks.size(); ++i) {
        SpotEntry& e = work->spotEntries[i];
        e.cmyk = inks[i];
        e.printerLab = printer[i];
        e.targetLab = {printer[i][0] + 3, printer[i][1] - 4, printer[i][2] + 2.5};
        e.adjustedLab = {printer[i][0] + 1, printer[i][1] - 1, printer[i][2] + 1};
    }
}

// Covers the quick, accurate and spot corrections, with and without smoothing. Each setup receives
// both sheets but fills in only the one its mode reads; the other keeps its defaults.
std::vector<Mode> Modes() {
    return {
        {"quick cyan +3, lightness +3, smoothing",
         [](AdjustWork* w, AccurateSheetState*, SpotSheetState*) {
             w->adjustMode = kModeQuick;
             w->applySmoothing = 1;
             w->quickHueAngle = 220;
             w->quickLevel = 2.0f;
             w->quickLightnessGamma = 0.7f;
             w->quickChromaBandLow = w->quickLightBandLow = 0;
             w->quickChromaBandHigh = w->quickLightBandHigh = 100;
         }},
        {"quick red -2 in the dark area",
         [](AdjustWork* w, AccurateSheetState*, SpotSheetState*) {
             w->adjustMode = kModeQuick;
             w->quickHueAngle = 40;
             w->quickLevel = -1.2f;
             w->quickLightnessGamma = 1.2f;
             w->quickChromaBandLow = w->quickLightBandLow = 0;
             w->quickChromaBandHigh = w->quickLightBandHigh = 33.3f;
         }},
        {"accurate, second pass, smoothing",
         [](AdjustWork* w, AccurateSheetState* sheet, SpotSheetState*) {
             w->adjustMode = kModeAccurate;
             w->applySmoothing = 1;
             // The measured flags, the patch values and both counts must agree on two patches. The
             // first patch has b* 0 in all three colours, so the second pass also meets a
             // component that did not move.
             sheet->accurateUseAdjusted = 1;
             for (size_t i = 0; i < 2; ++i) {
                 sheet->accurateTargetMeasured[i] = 1;
                 sheet->accuratePrinterMeasured[i] = 1;
                 sheet->accurateAdjustedMeasured[i] = 1;
             }
             w->accurateTargetLab[0] = {50, 10, 0};
             w->accuratePrinterLab[0] = {48, 6, 0};
             w->accurateAdjustedLab[0] = {49, 8, 0};
             w->accurateTargetLab[1] = {70, -12, 20};
             w->accuratePrinterLab[1] = {69, -9, 17};
             w->accurateAdjustedLab[1] = {69.5f, -10, 18};
             w->accuratePatchCount = 2;
             w->accurateAdjustedCount = 2;
         }},
        {"spot, first pass", [](AdjustWork* w, AccurateSheetState*,
                                SpotSheetState* sheet) { SetSpots(w, sheet, false); }},
        {"spot, second pass, reduced, smoothing",
         [](AdjustWork* w, AccurateSheetState*, SpotSheetState* sheet) {
             SetSpots(w, sheet, true);
             w->applySmoothing = 1;
             w->keepPaperWhite = 0;
         }},
    };
}

// Loads `path`, corrects its tables in the record's mode and writes `output`.
void Adjust(AdjustWork* work, const AccurateSheetState& accurate, const SpotSheetState& spot,
            const std::string& path, const std::string& output) {
    ASSERT_TRUE(SetPathField(&work->inputPath, path));
    ASSERT_EQ(LoadProfileTables(work), kOk) << work->lastError;
    AnswerYes prompt;
    for (int32_t table = 0; table < kTableCount; ++table) {
        if (work->lutSlots[static_cast<size_t>(table)].sharedWith >= 0) {
            continue;
        }
        work->currentTable = table;
        DeltaRules rules;
        switch (work->adjustMode) {
            case kModeQuick:
                RunQuickAdjustment(work);
                rules.smoothing = SmoothingFilter::kWeighted;
                break;
            case kModeAccurate:
                AccurateAdjust(work, accurate);
                if (work->accurateAdjustedCount != 0) {
                    rules.smoothing = SmoothingFilter::kWeighted;
                }
                break;
            default:
                SpotAdjust(work, spot, &prompt);
                if (work->spotAdjustedCount != 0) {
                    rules.smoothing = SmoothingFilter::kPlainMean;
                }
                break;
        }
        ApplyDeltas(work, rules);
    }
    ASSERT_EQ(WriteAdjustedProfileTo(work, output, OnExisting::kReplace), kOk) << work->lastError;
}

// The node colours of a profile's three tables, in node units, as the loader sees them.
std::vector<std::vector<NodeColour>> NodeColours(const std::string& path) {
    auto work = std::make_unique<AdjustWork>();
    InitAdjustWork(work.get());
    EXPECT_TRUE(SetPathField(&work->inputPath, path));
    EXPECT_EQ(LoadProfileTables(work.get()), kOk) << work->lastError;
    std::vector<std::vector<NodeColour>> tables;
    for (int32_t table = 0; table < kTableCount; ++table) {
        const LutSlot& slot = work->lutSlots[static_cast<size_t>(table)];
        const LutTableView view(
            &work->lutSlots[static_cast<size_t>(slot.sharedWith >= 0 ? slot.sharedWith : table)]);
        std::vector<NodeColour> nodes;
        for (int32_t node = 0; node < view.NodeCount(); ++node) {
            nodes.push_back(view.Colour(node));
        }
        tables.push_back(std::move(nodes));
    }
    return tables;
}

// How closely a twin with shaped curves holds the lut8 colours, in node units.
constexpr double kCurvePrecision = 0.02;

struct Twin {
    const char* name;
    void (*shape)(GeneratorOptions&);
};

TEST(TwinTables, EveryModeGivesTheLut8ColoursWithinOneStep) {
    const Twin twins[] = {
        {"lut16", [](GeneratorOptions& o) { o.tableType = TableType::kLut16; }},
        {"lut16 shaped curves",
         [](GeneratorOptions& o) {
             o.tableType = TableType::kLut16;
             o.shapedInputCurves = true;
             o.shapedOutputCurves = true;
         }},
        {"lutAtoB", [](GeneratorOptions& o) { o.tableType = TableType::kLutAtoB; }},
        {"lutAtoB 8-bit colour table",
         [](GeneratorOptions& o) {
             o.tableType = TableType::kLutAtoB;
             o.clutPrecision = 1;
         }},
        {"lutAtoB shaped curves, shared A2B2",
         [](GeneratorOptions& o) {
             o.tableType = TableType::kLutAtoB;
             o.shapedInputCurves = true;
             o.shapedOutputCurves = true;
             o.shareA2B2WithA2B0 = true;
         }},
        {"lutAtoB M curves and matrix",
         [](GeneratorOptions& o) {
             o.tableType = TableType::kLutAtoB;
             o.shapedOutputCurves = true;
             o.mCurvesAndMatrix = true;
         }},
    };
    TempDir dir;
    for (const Twin& twin : twins) {
        for (const Mode& mode : Modes()) {
            SCOPED_TRACE(std::string(twin.name) + ", " + mode.name);
            auto probe = std::make_unique<AdjustWork>();
            AccurateSheetState probeAccurate;
            SpotSheetState probeSpot;
            mode.setUp(probe.get(), &probeAccurate, &probeSpot);
            // A lut8 table of at most 11 points smooths the corrected table itself, a twin only
            // its change: where the mode smooths, both grids have 12 points, so that the lut8
            // smooths its change too.
            GeneratorOptions twinOptions;
            twin.shape(twinOptions);
            twinOptions.gridPoints = probe->applySmoothing == 1 ? kMaxGridPoints + 1 : 9;
            GeneratorOptions lut8Options;
            lut8Options.gridPoints = twinOptions.gridPoints;
            lut8Options.shapedInputCurves = twinOptions.shapedInputCurves;
            lut8Options.shareA2B2WithA2B0 = twinOptions.shareA2B2WithA2B0;
            const std::string lut8 = dir.File("lut8.icc");
            const std::string other = dir.File("twin.icc");
            ASSERT_TRUE(WriteBytesToFile(lut8, GenerateProfile(lut8Options)));
            ASSERT_TRUE(WriteBytesToFile(other, GenerateProfile(twinOptions)));
            const auto original = NodeColours(lut8);
            std::vector<std::vector<std::vector<NodeColour>>> results;
            for (const std::string& input : {lut8, other}) {
                auto work = std::make_unique<AdjustWork>();
                InitAdjustWork(work.get());
                AccurateSheetState accurate;
                SpotSheetState spot;
                mode.setUp(work.get(), &accurate, &spot);
                Adjust(work.get(), accurate, spot, input, dir.File("out.icc"));
                results.push_back(NodeColours(dir.File("out.icc")));
            }
            const auto& expected = results[0];
            const auto& actual = results[1];
            int64_t changed = 0;
            double worst = 0;
            for (size_t t = 0; t < expected.size(); ++t) {
                ASSERT_EQ(expected[t].size(), actual[t].size());
                for (size_t i = 0; i < expected[t].size(); ++i) {
                    const NodeColour& e = expected[t][i];
                    const NodeColour& a = actual[t][i];
                    const NodeColour& o = original[t][i];
                    changed += (e.l != o.l || e.a != o.a || e.b != o.b) ? 1 : 0;
                    worst = std::max(
                        {worst, std::fabs(e.l - a.l), std::fabs(e.a - a.a), std::fabs(e.b - a.b)});
                }
            }
            EXPECT_GT(changed, 100);  // the mode did change the lut8 profile
            // One step, and the little by which shaped curves hold the lut8 colours.
            EXPECT_LE(worst, 1.0 + kCurvePrecision);
        }
    }
}

}  // namespace
}  // namespace vellicor
