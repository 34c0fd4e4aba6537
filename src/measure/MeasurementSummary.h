#pragma once
// What one or two measurement files hold, for a look before they are used: patches, fields,
// the pairs they form and how far the printer lies from the target (CIEDE2000).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/Statistics.h"
#include "measure/CgatsFile.h"
#include "measure/MeasuringNoise.h"
#include "measure/PatchPairing.h"

namespace vellicor {

// CIEDE2000 between each pair's target and printer colour.
Statistics TargetPrinterDeltaE(std::span<const MeasurementPair> pairs);

struct MeasurementSummary {
    struct File {
        std::string path;
        std::string sheetType;
        int32_t patches = 0;
        int32_t table = 0;  // 0-based, of tableCount
        int32_t tableCount = 0;
        std::vector<std::string> fields;
        CgatsColour colour = CgatsColour::kLab;
        bool decimalComma = false;
        bool xyzUnitScale = false;
        SpectralBands spectralBands;  // with colours from spectra
        bool spectralUnitScale = false;
        std::string measurementCondition;  // M0 .. M3, empty when the file names none
        MeasuringNoise noise;              // from the patches the file reads more than once
    };
    std::vector<File> files;  // one or two
    // With two files: the pairing (its reason says why it was refused) and the differences.
    int32_t pairingStatus = 0;
    PairingReport pairing;
    int32_t pairs = 0;
    Statistics deltaE;
    // With two files naming different measurement conditions: why an import would refuse them.
    std::string mixedConditions;
};

MeasurementSummary::File SummariseCgatsFile(const std::string& path, const CgatsData& data);

// Summarises `target`, and with `printer` pairs the two and adds the differences.
MeasurementSummary SummariseMeasurements(const std::string& targetPath, const CgatsData& target,
                                         const std::string& printerPath, const CgatsData* printer,
                                         PairingKey key);

// The summary as lines of plain text, the same for the window and the command line.
std::vector<std::string> FormatMeasurementSummary(const MeasurementSummary& summary);

}  // namespace vellicor
