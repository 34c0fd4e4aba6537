#pragma once
// Chart mode's measurements: every pair of a target and a printer file becomes a patch of the
// record, not only the rows a sheet holds. A third file, the adjusted printer, is the proof
// measured through the profile about to be corrected (a first pass's output): when given, it
// is what the printer shows now, so the correction starts from it; the printer file then only
// tells how far the first pass came.

#include <cstdint>
#include <vector>

#include "engine/ChartAdjust.h"
#include "measure/MeasurementImport.h"
#include "work/AdjustWork.h"

namespace vellicor {

struct ChartImportReport {
    MeasurementImportReport import;  // the files read and paired, and the cause of a refusal
    ChartStatistics printer;         // target against printer
    ChartStatistics adjusted;        // target against adjusted printer, with that file
    bool withAdjusted = false;
    std::vector<ChartPatch> patches;  // as ImportChartPatches stores them
};

// Reads and pairs the files of `request` into the report's patches, leaving the record to
// whoever decides to use them. Returns 0, 30, 31 or 32 as ReadMeasurementPairs.
int32_t ReadChartPatches(const MeasurementImport& request, ChartImportReport* report);

// Reads and pairs the files of `request` (its mode and rows are not used) and stores every
// pair in work->chartPatches. Returns 0, or 30, 31, 32 as ReadMeasurementPairs with the record
// left as it was and the cause in the report.
int32_t ImportChartPatches(AdjustWork* work, const MeasurementImport& request,
                           ChartImportReport* report);

// A measurement data file's spot rows 0 .. rows - 1 (CMYK, target, printer and, with
// `withAdjusted`, the adjusted printer, taken as ImportChartPatches takes that file) as the
// chart's patches. Returns 0.
int32_t ChartPatchesFromSpotRows(AdjustWork* work, int32_t rows, bool withAdjusted,
                                 ChartImportReport* report);

}  // namespace vellicor
