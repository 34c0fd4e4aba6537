// make-fuzz-corpus PROFILE_DIR MEASUREMENT_DIR
// Writes the harnesses' seed inputs: the profile generator's layouts (small grids mostly, so
// that mutations stay quick) and measurement files as the data-file writer makes them.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/ProfileGenerator.h"
#include "icc/ByteOrder.h"
#include "icc/IccProfile.h"
#include "measure/MeasurementFile.h"
#include "work/AdjustWork.h"

namespace {

using vellicor::AdjustWork;
using vellicor::MeasurementFileLayout;
using vellicor::MeasurementFileSection;
using vellicor::fixtures::GeneratorOptions;

// The generator lists tags in the order of their data; other writers need not.
std::vector<uint8_t> WithTableReversed(std::vector<uint8_t> bytes) {
    uint32_t count = 0;
    vellicor::LoadBe32(bytes, vellicor::kIccHeaderSize, &count);
    const size_t first = vellicor::kIccHeaderSize + 4;
    for (uint32_t i = 0; i < count / 2; ++i) {
        std::swap_ranges(bytes.begin() + static_cast<long>(first + 12 * i),
                         bytes.begin() + static_cast<long>(first + 12 * i + 12),
                         bytes.begin() + static_cast<long>(first + 12 * (count - 1 - i)));
    }
    return bytes;
}

struct ProfileSeed {
    const char* name;
    GeneratorOptions options;
};

GeneratorOptions Grid(int points) {
    GeneratorOptions options;
    options.gridPoints = points;
    options.description = "Seed";
    return options;
}

template <typename Change>
GeneratorOptions Variant(int points, Change change) {
    GeneratorOptions options = Grid(points);
    change(options);
    return options;
}

std::vector<ProfileSeed> ProfileSeeds() {
    using O = GeneratorOptions;
    using vellicor::fixtures::TableType;
    return {
        {"grid2", Grid(2)},
        {"grid3", Grid(3)},
        {"grid5", Grid(5)},
        {"grid9", Grid(9)},
        // The largest grids share one table, so that they stay within the harness's length.
        {"grid11", Variant(11, [](O& o) { o.sharedTables = true; })},
        {"grid12", Variant(12, [](O& o) { o.sharedTables = true; })},
        {"shared", Variant(3, [](O& o) { o.sharedTables = true; })},
        {"A2B2-shares-A2B0", Variant(3, [](O& o) { o.shareA2B2WithA2B0 = true; })},
        {"odd-offset", Variant(2, [](O& o) { o.oddOffset = true; })},
        {"gap", Variant(2, [](O& o) { o.gapAfterTagTable = 7; })},
        {"no-A2B2", Variant(2, [](O& o) { o.omitA2B2 = true; })},
        {"no-desc", Variant(2, [](O& o) { o.omitDesc = true; })},
        {"class-xxxx", Variant(2, [](O& o) { o.deviceClass = vellicor::IccSignature("xxxx"); })},
        {"pcs-XYZ", Variant(2, [](O& o) { o.pcs = vellicor::IccSignature("XYZ "); })},
        {"truncated", Variant(3, [](O& o) { o.truncateTo = 3000; })},
        {"lut16", Variant(3, [](O& o) { o.tableType = TableType::kLut16; })},
        {"lut16-grid5", Variant(5, [](O& o) { o.tableType = TableType::kLut16; })},
        {"lut16-grid9-shared", Variant(9,
                                       [](O& o) {
                                           o.tableType = TableType::kLut16;
                                           o.sharedTables = true;
                                       })},
        {"lut16-shaped", Variant(3,
                                 [](O& o) {
                                     o.tableType = TableType::kLut16;
                                     o.shapedInputCurves = true;
                                     o.shapedOutputCurves = true;
                                 })},
        {"lut16-non-monotone", Variant(3,
                                       [](O& o) {
                                           o.tableType = TableType::kLut16;
                                           o.nonMonotoneOutput = true;
                                       })},
        {"lutAtoB", Variant(3, [](O& o) { o.tableType = TableType::kLutAtoB; })},
        {"lutAtoB-grid5-8bit", Variant(5,
                                       [](O& o) {
                                           o.tableType = TableType::kLutAtoB;
                                           o.clutPrecision = 1;
                                       })},
        {"lutAtoB-grid9-shared", Variant(9,
                                         [](O& o) {
                                             o.tableType = TableType::kLutAtoB;
                                             o.sharedTables = true;
                                         })},
        {"lutAtoB-shaped", Variant(3,
                                   [](O& o) {
                                       o.tableType = TableType::kLutAtoB;
                                       o.shapedInputCurves = true;
                                       o.shapedOutputCurves = true;
                                   })},
        {"lutAtoB-matrix", Variant(3,
                                   [](O& o) {
                                       o.tableType = TableType::kLutAtoB;
                                       o.mCurvesAndMatrix = true;
                                   })},
        {"lutAtoB-non-monotone", Variant(3,
                                         [](O& o) {
                                             o.tableType = TableType::kLutAtoB;
                                             o.nonMonotoneOutput = true;
                                         })},
    };
}

bool WriteMeasurementSeeds(const std::string& folder) {
    auto work = std::make_unique<AdjustWork>();
    for (size_t row = 0; row < 10; ++row) {
        const float f = static_cast<float>(row);
        work->accurateTargetLab[row] = {50.0f + f, 10.5f - f, -20.25f};
        work->accuratePrinterLab[row] = {48.0f + f, 12.0f, -18.0f + f};
        work->accurateAdjustedLab[row] = {49.5f, 11.0f, -19.0f};
        work->spotEntries[row].cmyk = {static_cast<int32_t>(row) * 10, 100, 0, 5};
        work->spotEntries[row].targetLab = {60.0, -12.5 + row, 30.0};
        work->spotEntries[row].printerLab = {58.0, -10.0, 33.0 - row};
        work->spotEntries[row].adjustedLab = {59.0, -11.0, 31.5};
    }
    struct Seed {
        const char* name;
        MeasurementFileLayout layout;
    } seeds[] = {
        {"empty-sections", {}},
        {"accurate-3", {{1, {0, 1, 2}}, {1, {}}}},
        {"accurate-adjusted-3", {{2, {0, 1, 2}}, {1, {}}}},
        {"spot-10", {{1, {}}, {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}}},
        {"spot-adjusted-4", {{1, {0}}, {2, {0, 1, 2, 3}}}},
        {"both-adjusted", {{2, {0, 1}}, {2, {0, 1, 2}}}},
    };
    for (const Seed& seed : seeds) {
        std::string reason;
        const std::string path = folder + "/datafile-" + seed.name + ".txt";
        if (vellicor::WriteMeasurementFile(*work, path, seed.layout, &reason) != 0) {
            std::fprintf(stderr, "make-fuzz-corpus: %s: %s\n", path.c_str(), reason.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-fuzz-corpus PROFILE_DIR MEASUREMENT_DIR\n");
        return 2;
    }
    const std::string profiles = argv[1];
    const std::string measurements = argv[2];
    std::error_code error;
    std::filesystem::create_directories(profiles, error);
    std::filesystem::create_directories(measurements, error);
    // fuzz_profile takes the correction mode from the header's last byte: the seeds take turns.
    uint8_t mode = 0;
    for (const ProfileSeed& seed : ProfileSeeds()) {
        std::vector<uint8_t> bytes = vellicor::fixtures::GenerateProfile(seed.options);
        if (bytes.size() >= vellicor::kIccHeaderSize) {
            bytes[vellicor::kIccHeaderSize - 1] = mode++ % 3;
        }
        const std::string path = profiles + "/" + seed.name;
        if (!vellicor::fixtures::WriteBytesToFile(path + ".icc", bytes) ||
            !vellicor::fixtures::WriteBytesToFile(path + "-reversed-table.icc",
                                                  WithTableReversed(bytes))) {
            std::fprintf(stderr, "make-fuzz-corpus: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return WriteMeasurementSeeds(measurements) ? 0 : 1;
}
