// A criteria set from bytes. A refused text must say why and leave the caller's set as it
// was; an accepted one must hold only criteria the verdict can judge (a name, a limit above 0
// and at most 100, CMYK in range), and judging a wedge with it must give one result per
// criterion.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "verify/ProofCriteria.h"
#include "verify/ProofVerdict.h"

namespace vellicor {
namespace {

std::vector<ProofPatch> Wedge() {
    std::vector<ProofPatch> wedge(4);
    wedge[1].cmyk = {100, 0, 0, 0};
    wedge[2].cmyk = {20, 12, 12, 0};
    wedge[3].cmyk = {0, 100, 100, 0};
    for (ProofPatch& p : wedge) {
        p.aim = {50, 10, -10};
        p.proof = {52, 8, -7};
        p.id = "7";
    }
    return wedge;
}

}  // namespace
}  // namespace vellicor

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vellicor;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CriteriaSet set;
    set.name = "untouched";
    Failure report;
    const int32_t status = ParseCriteriaSet(text, &set, &report);
    if (status != 0) {
        FUZZ_CHECK(status == kDataFileInvalid, "a refusal is an invalid set");
        FUZZ_CHECK(!report.reason.empty(), "a refusal says why");
        FUZZ_CHECK(set.name == "untouched" && set.criteria.empty(), "a refusal changes nothing");
        return 0;
    }
    FUZZ_CHECK(!set.name.empty() && !set.criteria.empty(), "an accepted set is named and judges");
    FUZZ_CHECK(set.criteria.size() <= kCriteriaMaxCount, "the count is bounded");
    for (const ProofCriterion& c : set.criteria) {
        FUZZ_CHECK(!c.name.empty(), "a criterion has a name");
        FUZZ_CHECK(std::isfinite(c.limit) && c.limit > 0 && c.limit <= kCriteriaMaxLimit,
                   "a limit is in range");
        for (const auto& cmyk : c.cmyk) {
            for (const double v : cmyk) {
                FUZZ_CHECK(v >= 0 && v <= 100, "a named CMYK is in range");
            }
        }
    }
    const std::vector<ProofPatch> wedge = Wedge();
    const ProofVerification v = VerifyProof(wedge, set);
    FUZZ_CHECK(v.results.size() == set.criteria.size(), "one result per criterion");
    for (const CriterionResult& r : v.results) {
        FUZZ_CHECK(std::isfinite(r.value), "a figure is a number");
        for (const int32_t i : r.over) {
            FUZZ_CHECK(i >= 0 && static_cast<size_t>(i) < wedge.size(), "a patch of the wedge");
        }
    }
    return 0;
}
