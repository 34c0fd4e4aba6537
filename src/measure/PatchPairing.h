#pragma once
// Pairing the patches of a target file with those of a printer file (and, for a second pass,
// of an adjusted-printer file): by SAMPLE_ID where every file has ids and the ids name the
// same CMYK, otherwise by the CMYK values themselves.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "measure/CgatsFile.h"

namespace vellicor {

// Two CMYK values name the same patch when every channel differs by at most this, in percent.
inline constexpr double kCmykMatchTolerance = 0.01;

// Files are indexed target 0, printer 1, adjusted 2 in what follows.
inline constexpr int kPairedFiles = 3;

enum class PairingKey {
    kAuto,  // SAMPLE_ID when every file has unique ids, else CMYK
    kCmyk,  // CMYK only: for files from charts whose ids are merely their row numbers
};

struct MeasurementPair {
    std::string id;                // the target patch's SAMPLE_ID, empty when it has none
    std::string name;              // the target patch's SAMPLE_NAME
    std::array<double, 4> cmyk{};  // the target patch's CMYK, percent
    std::array<double, 3> target{};
    std::array<double, 3> printer{};
    std::array<double, 3> adjusted{};  // only with an adjusted file
    // The first patch of each file that went into the pair, -1 for no adjusted file.
    std::array<int32_t, kPairedFiles> patch{-1, -1, -1};
    // How many patches of each file were averaged into the pair: more than 1 where a file
    // repeats a CMYK value (pairing by CMYK only).
    std::array<int32_t, kPairedFiles> repeats{0, 0, 0};
};

// Patches of one file that share a key.
struct PatchDuplicate {
    int file = 0;
    std::string key;  // the id, or the CMYK written out
    std::vector<int32_t> patches;
};

struct PairingReport : Failure {
    bool byId = false;
    std::string keyNote;  // why CMYK was used, when it was
    // Patches of each file that ended in no pair.
    std::array<std::vector<int32_t>, kPairedFiles> unmatched;
    std::vector<PatchDuplicate> duplicates;
};

// Pairs the patches, in the target file's order. A file without CMYK pairs by SAMPLE_ID only.
// Repeated CMYK within a file (pairing by CMYK) are averaged into one patch and reported as
// duplicates. With `adjusted` a pair needs a patch in all three files. Returns 0, or 32 with the
// cause in the report when ids disagree on their CMYK or no pair is found; `pairs` is changed only
// on success.
int32_t PairPatches(const CgatsData& target, const CgatsData& printer, const CgatsData* adjusted,
                    PairingKey key, std::vector<MeasurementPair>* pairs, PairingReport* report);

// A CMYK as messages write it: "C 10 M 0 Y 40 K 0".
std::string CmykName(const std::array<double, 4>& cmyk);

// The patches of `data` that name one CMYK, as the pairing by CMYK averages them: each group's
// patch indexes, the groups in the order of their first patch.
std::vector<std::vector<int32_t>> PatchesByCmyk(const CgatsData& data);

}  // namespace vellicor
