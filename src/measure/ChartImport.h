#pragma once
// Chart mode's measurements: every pair of a target and a printer file becomes a patch of the
// record, not only the rows a sheet holds. A third file, the adjusted printer, is the proof
// measured through the profile about to be corrected (a first pass's output): when given, it
// is what the printer shows now, so the correction starts from it; the printer file then only
// tells how far the first pass came.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Status.h"
#include "engine/ChartAdjust.h"
#include "measure/MeasurementImport.h"
#include "measure/MeasuringNoise.h"
#include "work/AdjustWork.h"

namespace vellicor {

// The papers the files were measured on: each file's CMYK 0/0/0/0 patches averaged, or, on a
// chart without one, the patch the target measured lightest, in every file.
struct ChartPapers {
    bool zeroInk = false;  // from CMYK 0/0/0/0
    std::array<double, 3> target{};
    std::array<double, 3> printer{};
    std::array<double, 3> adjusted{};  // with an adjusted-printer file
    // dE00 between the target's paper and that of the file the correction starts from (the
    // adjusted printer's when there is one).
    double difference = 0;
    // The papers differ by more than the measuring noise (`tolerance`, dE00): relative and
    // absolute colorimetry ask different corrections, and one must be chosen.
    bool differ = false;
    double tolerance = 0;
};

// Papers closer than this (dE00) are one paper measured twice: a few times what repeated
// readings of one patch scatter by. Files whose repeats tell a larger noise widen it
// (PaperTolerance); files without repeats, and noise-free ones, keep it.
inline constexpr double kPaperTolerance = 1.0;

// The papers' tolerance with the files' measuring noise: what noise alone leaves a
// difference within (kWithinNoise times it), never less than kPaperTolerance.
double PaperTolerance(const ChartNoise& noise);

// Why an aim must be chosen, and what each one means.
std::string ChartAimExplanation(const ChartPapers& papers);

struct ChartImportReport {
    MeasurementImportReport import;  // the files read and paired, and the cause of a refusal
    Statistics printer;              // target against printer
    Statistics adjusted;             // target against adjusted printer, with that file
    bool withAdjusted = false;
    std::vector<ChartPatch> patches;  // as measured, the adjusted printer's in the printer's place
    ChartPapers papers;
    // The measuring noise the files' repeated readings tell (import.repeats), kNone without.
    ChartNoise noise;
};

// What the summaries say of the files' repeated readings: each file's spread, and the
// measuring noise they tell (or that what the correction leaves will tell it).
std::vector<std::string> ChartRepeatLines(const ChartImportReport& report);

// What the summaries say of the papers: each file's, and how far apart they are.
std::vector<std::string> ChartPaperLines(const ChartImportReport& report);

// Reads and pairs the files of `request` into the report's patches, leaving the record to
// whoever decides to use them. Returns 0, 30, 31 or 32 as ReadMeasurementPairs; 32 too when a
// file's repeated readings of one CMYK are farther apart than kRepeatAgreement, naming both.
int32_t ReadChartPatches(const MeasurementImport& request, ChartImportReport* report);

// Stores the report's patches in the record for a correction aiming at `aim` (a
// kChartAim... value of engine/ChartAdjustAim.h). Returns 0, or 34 with the record left as it
// was when the papers differ and `aim` is as measured.
int32_t StoreChartPatches(AdjustWork* work, const ChartImportReport& report, int32_t aim);

// Reads and pairs the files of `request` (its mode and rows are not used) and stores every
// pair as StoreChartPatches does. Returns 0, or 30, 31, 32 as ReadMeasurementPairs, or 34, with
// the record left as it was and the cause in the report.
int32_t ImportChartPatches(AdjustWork* work, const MeasurementImport& request, int32_t aim,
                           ChartImportReport* report);

// A measurement data file's spot rows 0 .. rows - 1 (CMYK, target, printer and, with
// `withAdjusted`, the adjusted printer, taken as ImportChartPatches takes that file) as the
// chart's patches. Returns 0, or 34 as StoreChartPatches.
int32_t ChartPatchesFromSpotRows(AdjustWork* work, int32_t rows, bool withAdjusted, int32_t aim,
                                 ChartImportReport* report);

}  // namespace vellicor
