#include "verify/ProofVerdict.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vellicor {
namespace {

bool Full(double v) {
    return v >= 100.0 - kWedgeCmykTolerance;
}

bool None(double v) {
    return v <= kWedgeCmykTolerance;
}

bool Named(const ProofCriterion& c, const ProofPatch& patch) {
    if (c.patches == PatchGroup::kIds) {
        return !patch.id.empty() && std::find(c.ids.begin(), c.ids.end(), patch.id) != c.ids.end();
    }
    return std::any_of(c.cmyk.begin(), c.cmyk.end(), [&](const std::array<double, 4>& want) {
        for (size_t i = 0; i < 4; ++i) {
            if (std::abs(want[i] - patch.cmyk[i]) > kWedgeCmykTolerance) {
                return false;
            }
        }
        return true;
    });
}

// Judged on the figure as the faces show it, so that a shown "3.00" never fails a limit of 3.
double Shown(double v) {
    return std::round(v * 100.0) / 100.0;
}

}  // namespace

bool InGroup(const std::array<double, 4>& cmyk, PatchGroup group) {
    const auto [c, m, y, k] = cmyk;
    switch (group) {
        case PatchGroup::kPaper:
            return None(c) && None(m) && None(y) && None(k);
        case PatchGroup::kSolids:
            return InGroup(cmyk, PatchGroup::kPrimaries) ||
                   (None(c) && None(m) && None(y) && Full(k));
        case PatchGroup::kPrimaries: {
            const int full = Full(c) + Full(m) + Full(y);
            const int none = None(c) + None(m) + None(y);
            return None(k) && full == 1 && none == 2;
        }
        case PatchGroup::kOverprints: {
            const int full = Full(c) + Full(m) + Full(y);
            const int none = None(c) + None(m) + None(y);
            return None(k) && full == 2 && none == 1;
        }
        case PatchGroup::kGreys:
            return None(k) && !None(m) && std::abs(m - y) <= kWedgeCmykTolerance &&
                   c > m + kWedgeCmykTolerance;
        case PatchGroup::kAll:
            return true;
        default:
            return false;  // named patches are matched by Named
    }
}

double MetricOf(ProofMetric metric, const LabColour& aim, const LabColour& proof) {
    switch (metric) {
        case ProofMetric::kDeltaE00:
            return DeltaE2000(aim, proof);
        case ProofMetric::kDeltaEab:
            return DeltaE76(proof.l - aim.l, proof.a - aim.a, proof.b - aim.b);
        case ProofMetric::kDeltaHab:
            return DeltaHueAb(aim, proof);
        case ProofMetric::kDeltaCh:
            return DeltaChromaticness(aim, proof);
        case ProofMetric::kDeltaL:
            return std::abs(proof.l - aim.l);
    }
    return 0;
}

std::string PatchLabel(const ProofPatch& patch) {
    if (!patch.id.empty()) {
        return patch.id;
    }
    if (!patch.name.empty()) {
        return patch.name;
    }
    char text[80];
    std::snprintf(text, sizeof text, "C %g M %g Y %g K %g", patch.cmyk[0], patch.cmyk[1],
                  patch.cmyk[2], patch.cmyk[3]);
    return text;
}

ProofVerification VerifyProof(std::span<const ProofPatch> patches, const CriteriaSet& set) {
    ProofVerification v;
    v.setName = set.name;
    v.setSource = set.source;
    v.passed = true;
    for (const ProofCriterion& c : set.criteria) {
        CriterionResult r;
        r.criterion = c;
        std::vector<double> values;
        std::vector<std::pair<double, int32_t>> over;
        for (size_t i = 0; i < patches.size(); ++i) {
            const ProofPatch& p = patches[i];
            const bool named = c.patches == PatchGroup::kCmyk || c.patches == PatchGroup::kIds;
            if (!(named ? Named(c, p) : InGroup(p.cmyk, c.patches))) {
                continue;
            }
            const double value = MetricOf(c.metric, p.aim, p.proof);
            values.push_back(value);
            if (Shown(value) > c.limit) {
                over.emplace_back(value, static_cast<int32_t>(i));
            }
        }
        r.patches = static_cast<int32_t>(values.size());
        if (values.empty()) {
            r.note = "no patch of the proof is " + PatchesText(c);
            r.passed = false;
        } else {
            const Statistics s = StatisticsOf(values);
            const bool mean = c.statistic == ProofStatistic::kMean;
            r.value = Shown(mean ? s.mean : c.statistic == ProofStatistic::kP95 ? s.p95 : s.max);
            r.passed = r.value <= c.limit;
        }
        std::sort(over.begin(), over.end(), [](const auto& a, const auto& b) {
            return a.first > b.first || (a.first == b.first && a.second < b.second);
        });
        for (const auto& [value, index] : over) {
            r.over.push_back(index);
        }
        v.passed = v.passed && r.passed;
        v.results.push_back(std::move(r));
    }
    std::vector<double> all;
    std::vector<std::pair<double, int32_t>> ranked;
    for (size_t i = 0; i < patches.size(); ++i) {
        const double d = DeltaE2000(patches[i].aim, patches[i].proof);
        all.push_back(d);
        ranked.emplace_back(d, static_cast<int32_t>(i));
    }
    v.deltaE00 = StatisticsOf(all);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < ranked.size() && i < kWorstPatches; ++i) {
        v.worst.push_back(ranked[i].second);
    }
    // An empty set of patches proves nothing.
    v.passed = v.passed && !patches.empty();
    return v;
}

}  // namespace vellicor
