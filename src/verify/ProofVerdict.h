#pragma once
// The verdict: each criterion of a set judged on the patches of a proof against their aims.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "colour/DeltaE.h"
#include "engine/ChartAdjust.h"
#include "verify/ProofCriteria.h"

namespace vellicor {

// One patch of the wedge: what it should look like and what the proof shows.
struct ProofPatch {
    std::string id;  // SAMPLE_ID, empty when the files have none
    std::string name;
    std::array<double, 4> cmyk{};  // percent
    LabColour aim;
    LabColour proof;
};

// Two CMYK values name the same wedge patch within this, in percent: wedges are written with
// whole percentages, measurement files sometimes with rounding.
inline constexpr double kWedgeCmykTolerance = 0.5;

bool InGroup(const std::array<double, 4>& cmyk, PatchGroup group);
double MetricOf(ProofMetric metric, const LabColour& aim, const LabColour& proof);

struct CriterionResult {
    ProofCriterion criterion;
    int32_t patches = 0;  // how many patches of the proof it judged
    double value = 0;     // the statistic, as shown (two decimals)
    bool passed = false;
    std::vector<int32_t> over;  // the patches beyond the limit, worst first (indexes)
    std::string note;           // why it failed without a value, e.g. no such patch
};

struct ProofVerification {
    std::string setName;
    std::string setSource;
    std::vector<CriterionResult> results;
    bool passed = false;
    Statistics deltaE00;         // every patch
    std::vector<int32_t> worst;  // the patches of largest dE00, worst first (at most 5)
};

inline constexpr size_t kWorstPatches = 5;

// A criterion that finds no patch of its kind fails: a proof is not passed on what was not
// measured.
ProofVerification VerifyProof(std::span<const ProofPatch> patches, const CriteriaSet& set);

// How a face names a patch: its id, else its name, else its CMYK.
std::string PatchLabel(const ProofPatch& patch);

}  // namespace vellicor
