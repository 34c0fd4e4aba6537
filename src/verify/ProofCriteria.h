#pragma once
// Criteria sets: what a proof must meet to pass, one criterion per line of a small text file
// (its format is told at the top of ProofCriteria.cpp and in resources/criteria/README). The
// program ships the print standards' sets; a user adds or edits a set as a file of their own.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Failure.h"
#include "measure/MeasurementFile.h"

namespace vellicor {

// A criteria file that cannot be read gives kDataFileCannotOpen; one whose content is refused,
// kDataFileInvalid.

// Bounds of what the reader accepts before trusting the content.
inline constexpr size_t kCriteriaMaxBytes = 64 * 1024;
inline constexpr size_t kCriteriaMaxLine = 1024;
inline constexpr size_t kCriteriaMaxCount = 128;
inline constexpr size_t kCriteriaMaxNamedPatches = 256;
inline constexpr double kCriteriaMaxLimit = 100.0;

enum class PatchGroup {
    kPaper,       // no ink
    kSolids,      // C, M, Y and K at 100 % alone
    kPrimaries,   // C, M and Y at 100 % alone
    kOverprints,  // two of C, M and Y at 100 %, nothing else
    kGreys,       // the CMY grey ramp: C above M = Y, no K
    kAll,
    kCmyk,  // patches named by their CMYK
    kIds,   // patches named by their SAMPLE_ID
};

enum class ProofMetric { kDeltaE00, kDeltaEab, kDeltaHab, kDeltaCh, kDeltaL };

enum class ProofStatistic {
    kEach,  // every patch within the limit
    kMean,
    kMax,
    kP95,  // the 95th percentile, nearest rank
};

struct ProofCriterion {
    std::string name;
    PatchGroup patches = PatchGroup::kAll;
    std::vector<std::array<double, 4>> cmyk;  // kCmyk: percent
    std::vector<std::string> ids;             // kIds
    ProofMetric metric = ProofMetric::kDeltaE00;
    ProofStatistic statistic = ProofStatistic::kEach;
    double limit = 0;
    int32_t line = 0;  // where the file states it
};

struct CriteriaSet {
    std::string name;    // what a label and a report call it
    std::string source;  // the document its figures come from
    std::vector<ProofCriterion> criteria;
};

// The words of each enumeration, as files spell them and as the faces show them.
std::string_view PatchGroupWord(PatchGroup group);
std::string_view MetricWord(ProofMetric metric);
std::string_view StatisticWord(ProofStatistic statistic);
// The patches of a criterion in words: "paper", "C 100 M 0 Y 0 K 0", "id 12, 13".
std::string PatchesText(const ProofCriterion& criterion);

// Returns 0, or 31 with the cause in `report`; `set` is changed only on success.
int32_t ParseCriteriaSet(std::string_view text, CriteriaSet* set, Failure* report);
// Returns 0, 30 when the file cannot be read (or is larger than any criteria file), 31.
int32_t ReadCriteriaFile(const std::string& path, CriteriaSet* set, Failure* report);

struct ShippedCriteria {
    std::string_view id;  // what --criteria and the dialog call it
    std::string_view text;
};
// The sets the program carries, the default first.
std::span<const ShippedCriteria> ShippedCriteriaSets();

// Where a user's own sets live: $XDG_DATA_HOME/vellicor/criteria (or ~/.local/share/...).
std::string UserCriteriaFolder();

// A shipped set by its id, else a user's set named `id` (id.criteria in the user's folder),
// else the file `nameOrPath`. Returns 0, 30 or 31 with the cause in `report`.
int32_t FindCriteriaSet(const std::string& nameOrPath, CriteriaSet* set, Failure* report);

}  // namespace vellicor
