// make-fuzz-corpus PROFILE_DIR MEASUREMENT_DIR
// Writes the harnesses' seed inputs: the profile generator's layouts (small grids mostly, so
// that mutations stay quick) and measurement files as the data-file writer makes them.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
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
    // The table follows the header as a count and then 12-byte entries of signature, offset and
    // size. Entries are swapped from the outside in, and with an odd count the middle one stays.
    // With six tags, entry 0 at byte 132 trades places with entry 5 at byte 192. The tag data does
    // not move, and each offset travels with its signature, so every tag still leads to its own
    // data.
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

// The name becomes the stem of the file name. Refused seeds go into the same folder, so a name
// must be unique across both lists or one file replaces another.
struct ProfileSeed {
    const char* name;
    GeneratorOptions options;
};

// Whatever is not set here keeps the generator's default, so a seed differs from the plain one
// only in what its change sets.
GeneratorOptions Grid(int points) {
    GeneratorOptions options;
    options.gridPoints = points;
    options.description = "Seed";
    return options;
}

// The change gets the options by reference and edits them in place; its return value is not used.
template <typename Change>
GeneratorOptions Variant(int points, Change change) {
    GeneratorOptions options = Grid(points);
    change(options);
    return options;
}

std::vector<ProfileSeed> ProfileSeeds() {
    using O = GeneratorOptions;
    using vellicor::fixtures::TableType;
    // An A2B table has four inputs, so its size grows with the fourth power of the grid: 3 points
    // make 81 nodes, 9 make 6561 and 12 make 20736. Keep this in mind when adding a seed.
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
                                           // One byte per code: 5 points make 625 nodes of three
                                           // codes, so 1875 bytes of colour table.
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
        {"lut8-B2A", Variant(3, [](O& o) { o.b2aGridPoints = 3; })},
        {"lut16-B2A-shared", Variant(3,
                                     [](O& o) {
                                         o.tableType = TableType::kLut16;
                                         // A B2A table has three inputs, not four, so 5 points
                                         // make just 125 nodes.
                                         o.b2aGridPoints = 5;
                                         o.shareB2A2WithB2A0 = true;
                                     })},
        {"lutBtoA", Variant(3,
                            [](O& o) {
                                o.tableType = TableType::kLutAtoB;
                                o.b2aGridPoints = 3;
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
        vellicor::Failure failure;
        const std::string path = folder + "/datafile-" + seed.name + ".txt";
        if (vellicor::WriteMeasurementFile(*work, path, seed.layout, &failure) != 0) {
            std::fprintf(stderr, "make-fuzz-corpus: %s: %s\n", path.c_str(),
                         failure.reason.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

// Where tag `signature`'s data starts in a generated profile.
uint32_t TagOffset(const std::vector<uint8_t>& bytes, uint32_t signature) {
    vellicor::IccProfile profile;
    uint32_t offset = 0;
    if (vellicor::IccParseProfile(bytes, &profile) != vellicor::kOk ||
        !vellicor::IccFindTag(profile, signature, nullptr, &offset)) {
        return 0;
    }
    return offset;
}

// Profiles the reader must refuse, made from generated ones by changing a few bytes: a tag
// listed twice, headers of other kinds, lutAtoB parts that overlap, a matrix too ill-conditioned
// to carry a change.
std::vector<std::pair<std::string, std::vector<uint8_t>>> RefusedSeeds() {
    using vellicor::IccSignature;
    using vellicor::StoreBe32;
    using vellicor::fixtures::GenerateProfile;
    using vellicor::fixtures::TableType;
    // Three bases are enough: each seed below is a copy of one of them with a few words
    // overwritten.
    const std::vector<uint8_t> lut8 = GenerateProfile(Grid(2));
    const std::vector<uint8_t> atob =
        GenerateProfile(Variant(3, [](GeneratorOptions& o) { o.tableType = TableType::kLutAtoB; }));
    const std::vector<uint8_t> matrix = GenerateProfile(Variant(3, [](GeneratorOptions& o) {
        o.tableType = TableType::kLutAtoB;
        o.mCurvesAndMatrix = true;
    }));
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    // The bytes come in by value, so a base stays unchanged for the next seed. The position counts
    // from the start of the file, and one big-endian 32-bit word is replaced there.
    const auto add = [&](const char* name, std::vector<uint8_t> bytes, size_t at, uint32_t value) {
        StoreBe32(bytes, at, value);
        seeds.emplace_back(name, std::move(bytes));
    };
    // The generator lists desc, wtpt, cprt, A2B0, A2B1, A2B2.
    const size_t entries = vellicor::kIccHeaderSize + 4;
    // Entry 4 is A2B1. Renaming it lists A2B0 twice, each entry with its own data, and leaves the
    // profile without an A2B1.
    add("duplicate-A2B0", lut8, entries + 12 * 4, IccSignature("A2B0"));
    // Entry 1, wtpt, becomes a second desc in the same way.
    add("duplicate-desc", lut8, entries + 12 * 1, IccSignature("desc"));
    // The next five change header fields: the file signature at byte 36, the colour space at 16,
    // the connection space at 20 and the version at 8, whose top byte is the major number.
    add("no-acsp", lut8, 36, IccSignature("xxxx"));
    add("space-RGB", lut8, 16, IccSignature("RGB "));
    add("pcs-unknown", lut8, 20, IccSignature("xxxx"));
    add("version-9", lut8, 8, 0x09000000);
    add("version-1", lut8, 8, 0x01000000);
    // A lutAtoB tag stores the offsets of its parts at fixed places: B curves at 12, matrix at 16,
    // M curves at 20, colour table at 24 and A curves at 28. These count from the start of the
    // tag, not of the file, so tag is added only to reach the bytes themselves.
    const uint32_t tag = TagOffset(atob, IccSignature("A2B0"));
    uint32_t clutAt = 0;
    uint32_t aCurvesAt = 0;
    vellicor::LoadBe32(atob, tag + 24, &clutAt);
    vellicor::LoadBe32(atob, tag + 28, &aCurvesAt);
    // The colour table opens with 20 bytes of grid sizes, precision and padding, so clutAt + 20 is
    // its first code.
    add("lutAtoB-matrix-in-clut", atob, tag + 16, clutAt + 20);
    add("lutAtoB-B-on-A-curves", atob, tag + 12, aCurvesAt);
    // Byte 8 of the tag holds the channel counts, with the part offsets right behind them, so the
    // colour table would begin inside the tag's own header.
    add("lutAtoB-clut-in-header", atob, tag + 24, 8);
    // Four identity curves written over the first codes, and the A curves pointed at them.
    std::vector<uint8_t> inClut = atob;
    // A curv element with a count of 0 is the identity and takes 12 bytes: signature, reserved
    // word, count. The four fill 48 bytes, well within the 243 codes of a 3-point table. Each
    // curve is well formed by itself; what is wrong is where it lies.
    for (uint32_t i = 0; i < 4; ++i) {
        const size_t at = tag + clutAt + 20 + 12 * i;
        StoreBe32(inClut, at, IccSignature("curv"));
        StoreBe32(inClut, at + 4, 0);
        StoreBe32(inClut, at + 8, 0);
    }
    // The stored offset leaves out tag, while the writes above needed it.
    add("lutAtoB-A-curves-in-clut", inClut, tag + 28, clutAt + 20);
    // a and b mixed almost equally: a change of a alone needs codes far outside their range.
    const uint32_t matrixTag = TagOffset(matrix, IccSignature("A2B0"));
    uint32_t matrixAt = 0;
    vellicor::LoadBe32(matrix, matrixTag + 16, &matrixAt);
    std::vector<uint8_t> illConditioned = matrix;
    // Nine coefficients row by row, then three offsets, in 16.16 fixed point: 65536 is 1, 32768 is
    // 0.5 and 32703 is about 0.499. The a and b block has a determinant of about 0.00099, so its
    // inverse has entries near 505 and -504: moving a by 1 while b stays takes inputs hundreds of
    // times larger.
    const int32_t raw[12] = {65536, 0, 0, 0, 32768, 32703, 0, 32703, 32768, 0, 0, 0};
    for (size_t i = 0; i < 12; ++i) {
        // The cast keeps the bit pattern, so a negative coefficient would be stored correctly as
        // two's complement.
        StoreBe32(illConditioned, matrixTag + matrixAt + 4 * i, static_cast<uint32_t>(raw[i]));
    }
    // This seed bypasses add, which can change only one word.
    seeds.emplace_back("lutAtoB-ill-conditioned-matrix", std::move(illConditioned));
    return seeds;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-fuzz-corpus PROFILE_DIR MEASUREMENT_DIR\n");
        return 2;
    }
    const std::string profiles = argv[1];
    const std::string measurements = argv[2];
    std::error_code error;
    // A folder that already exists is not an error here, so the program can be pointed at an
    // earlier corpus.
    std::filesystem::create_directories(profiles, error);
    std::filesystem::create_directories(measurements, error);
    // fuzz_profile takes the correction mode from the header's last byte: the seeds take turns.
    uint8_t mode = 0;
    for (const ProfileSeed& seed : ProfileSeeds()) {
        std::vector<uint8_t> bytes = vellicor::fixtures::GenerateProfile(seed.options);
        // A profile shorter than the header has no last header byte to set. It is written as it is
        // and does not use up a turn.
        if (bytes.size() >= vellicor::kIccHeaderSize) {
            // The byte is set before the reversed copy is made, so both files of a seed carry the
            // same mode. The modes run 0, 1, 2 and then 0 again.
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
    // The turns carry on from the loop above. These seeds get no reversed twin, and the reference
    // lets the mode byte be written into the list's own bytes.
    for (auto& [name, bytes] : RefusedSeeds()) {
        bytes[vellicor::kIccHeaderSize - 1] = mode++ % 3;
        if (!vellicor::fixtures::WriteBytesToFile(profiles + "/" + name + ".icc", bytes)) {
            std::fprintf(stderr, "make-fuzz-corpus: cannot write %s\n", name.c_str());
            return 1;
        }
    }
    // Measurement seeds come last, so a profile that cannot be written ends the run before any of
    // them is made.
    return WriteMeasurementSeeds(measurements) ? 0 : 1;
}
