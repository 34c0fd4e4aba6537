#pragma once
// What a correction did to a CMYK printer profile, seen through LittleCMS as a user's
// applications see it: the original and the adjusted profile are both evaluated from their
// file bytes, and every colour difference is CIEDE2000.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "colour/DeltaE.h"
#include "report/ProfileRoundTrip.h"
#include "report/TableChange.h"
#include "work/AdjustWork.h"

namespace vellicor {

// The rendering intents, numbered as ICC numbers them (and as the A2B tables are).
inline constexpr int kIntentPerceptual = 0;
inline constexpr int kIntentRelativeColorimetric = 1;
inline constexpr int kIntentSaturation = 2;

// Measured patches shown as swatches and as rows of the page, the worst after the correction
// first; the rest are counted in the statistics only.
inline constexpr size_t kMeasuredSwatchesShown = 48;
inline constexpr size_t kPatchRowsShown = 100;

// One patch measured for the correction: where the mode knew its CMYK (spot colours, chart
// patches) `hasCmyk` is set; a patch of the accurate mode is placed where the original
// profile gives the colour nearest its printer colour.
struct MeasuredPatch {
    std::string name;
    bool hasCmyk = false;
    std::array<double, 4> cmyk{};  // percent
    LabColour target;
    LabColour printer;
};

struct ReportRequest {
    std::span<const uint8_t> original;  // the profile file as chosen
    std::span<const uint8_t> adjusted;  // the adjusted profile as written
    std::string originalName;           // for the page's heading
    std::string adjustedName;
    // Per table, what the correction changed, from what is written (TableChange).
    std::array<TableChange, kTableCount> tables{};
    std::vector<MeasuredPatch> patches;
    int intent = kIntentRelativeColorimetric;  // for swatches, map, curves and patches
    // The evaluation set of each table holds only CMYK whose total stays within this, percent.
    double totalInkLimit = 300;
};

struct TableReport {
    TableChange change;
    bool evaluated = false;  // false: the table is missing or was not corrected
    int32_t gridPoints = 0;
    // The nodes' own colours as written, decoded by the program's reader: LittleCMS would
    // give the same at a node, and a 33-point grid has over a million nodes.
    Statistics nodes;       // every node of the grid
    Statistics movedNodes;  // the nodes whose colour changed
    // Through LittleCMS: the evaluation set within the total-ink limit.
    Statistics inkLimited;
};

struct Swatch {
    std::string group;  // "Cyan", "Overprints", "Neutrals (CMY)", "Measured" ...
    std::string name;   // "C 50", "C+M", "Skin 2", a patch's name
    std::array<double, 4> cmyk{};
    LabColour before;
    LabColour after;
    double deltaE = 0;
};

// CIEDE2000 between the profiles over cyan (across) against magenta (down), with yellow 0,
// at one black.
struct DeltaMap {
    double black = 0;
    int32_t samples = 0;         // per axis, 0..100 % evenly
    std::vector<double> deltaE;  // samples * samples, magenta-major
    double At(int32_t cyan, int32_t magenta) const {
        return deltaE[static_cast<size_t>(magenta) * static_cast<size_t>(samples) +
                      static_cast<size_t>(cyan)];
    }
};

// L* of one ink alone, 0..100 %.
struct InkCurve {
    int ink = 0;  // 0 C, 1 M, 2 Y, 3 K
    std::vector<double> percent;
    std::vector<double> before;
    std::vector<double> after;
};

struct PatchResult {
    MeasuredPatch patch;
    std::array<double, 4> cmyk{};  // where it was evaluated
    // The printer's colour moved by what the correction changed at the patch's CMYK.
    LabColour predicted;
    double deltaBefore = 0;  // target - printer
    double deltaAfter = 0;   // target - predicted
};

struct ProfileReport {
    std::string originalName;
    std::string adjustedName;
    int intent = kIntentRelativeColorimetric;
    double totalInkLimit = 300;
    std::array<TableReport, kTableCount> tables{};
    std::vector<Swatch> swatches;
    std::vector<DeltaMap> maps;
    std::array<InkCurve, 4> curves{};
    std::vector<PatchResult> patches;  // the worst after the correction first
    double patchMeanBefore = 0;
    double patchMeanAfter = 0;
    // Whether each profile agrees with itself (A2B/B2A round trips), the adjusted one over the
    // original's colours: a corrected A2B whose B2A was carried over shows as a larger trip.
    ProfileRoundTrips roundTripsBefore{};
    ProfileRoundTrips roundTripsAfter{};
    // "1,204 of 14,641 nodes moved, mean 0.8, max 4.5 delta E00; measured patches: 2.9 -> 0.6
    // mean", for the table of the report's intent.
    std::string summary;
};

// Builds the report. Returns 0, or 110 with the cause in `failure` when a profile cannot be
// evaluated.
int32_t BuildProfileReport(const ReportRequest& request, ProfileReport* report, Failure* failure);

// The A2B table an intent reads (absolute colorimetric reads the colorimetric one).
int TableOfIntent(int intent);
const char* IntentName(int intent);

// Fixed-point text whatever the process's locale: pictures and pages need a full stop.
std::string FixedText(double value, int decimals);
// 14641 -> "14,641".
std::string GroupedNumber(int64_t value);

}  // namespace vellicor
