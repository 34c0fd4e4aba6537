#pragma once
// The whole road from a target and a printer file (and an adjusted-printer file for a second
// pass) to the record's measurement rows, in place of a data file: read, pair, choose rows,
// store. The faces call this one function and explain its report.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "measure/CgatsFile.h"
#include "measure/MeasurementFile.h"
#include "measure/MeasuringNoise.h"
#include "measure/PatchPairing.h"
#include "measure/PatchSelection.h"
#include "work/AdjustWork.h"

namespace vellicor {

struct MeasurementImport {
    int32_t mode = kModeAccurate;  // kModeAccurate or kModeSpot
    std::string targetPath;
    std::string printerPath;
    std::string adjustedPath;  // empty for a first pass
    PairingKey key = PairingKey::kAuto;
    RowRequest rows;
    // Files that name different measurement conditions (M0, M1, M2 ...) see the same print
    // differently wherever paper or ink fluoresce; they are used together only when the user
    // says so.
    bool mixedConditions = false;
    // Files already read, used in place of reading their paths again (a stream can be read
    // only once); the paths then only name them.
    const CgatsData* targetData = nullptr;
    const CgatsData* printerData = nullptr;
};

// The cause of a refusal names its file and line in its reason.
struct MeasurementImportReport : Failure {
    std::string failedPath;  // the file that was refused, empty when none was
    CgatsReport read;        // that file's read report
    PairingReport pairing;
    int32_t pairs = 0;
    std::vector<MeasurementPair> paired;  // the pairs, so that a face can name the rows
    std::vector<int32_t> rows;            // the pairs stored, as indexes into `paired`
    MeasurementFileReport stored;  // the section's n, k and rows, as a data file's read leaves them
    // For each file whose colours came from XYZ: "<path>: colours from XYZ (D50) on a scale of
    // 1" (or 100), so that a summary names the scale it read them on.
    std::vector<std::string> xyzScales;
    // Why the files' measurement conditions differ (MixedConditionsReason), empty when they
    // agree: the cause of the refusal, or what the user chose to use together.
    std::string mixedConditions;
    // Each file's repeated readings of one CMYK (target, printer, adjusted; none for a file
    // without CMYK or not given).
    std::array<MeasuringNoise, kPairedFiles> repeats;
};

// Returns 0; 30 or 31 for a file that cannot be read or is refused, 32 when the files do not
// pair or name different measurement conditions without `mixedConditions`, 33 when the rows cannot
// be chosen or stored. On failure the record is left as it was and the cause is in the report's
// reason.
int32_t ImportMeasurements(AdjustWork* work, const MeasurementImport& request,
                           MeasurementImportReport* report);

// Reads the files and pairs their patches into the report's `paired`, leaving the choice of
// rows to a face that lets the user pick them. Returns 0, 30, 31 or 32 as ImportMeasurements.
int32_t ReadMeasurementPairs(const MeasurementImport& request, MeasurementImportReport* report);

// Empty when the files' measurement conditions agree (or a file names none); else the cause,
// naming each file's condition. `paths` and `conditions` run in parallel.
std::string MixedConditionsReason(const std::vector<std::string>& paths,
                                  const std::vector<std::string>& conditions);

// How a face names a pair: its id, else its name, else its CMYK ("C 10 M 0 Y 40 K 0").
std::string PairLabel(const MeasurementPair& pair);

}  // namespace vellicor
