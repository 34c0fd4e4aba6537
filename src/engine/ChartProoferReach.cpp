#include "engine/ChartProoferReach.h"

#include <cmath>

#include "colour/DeltaE.h"
#include "engine/ChartAdjustAim.h"
#include "engine/ChartFieldFit.h"
#include "work/ProoferProfile.h"

namespace vellicor {
namespace {

constexpr std::array<double, 3> kD50 = {0.9642, 1.0, 0.8249};

// The inverse of LabRelativeTo(lab, white): a media-relative colour as measured on `white`.
std::array<double, 3> LabOnWhite(const std::array<double, 3>& lab,
                                 const std::array<double, 3>& white) {
    std::array<double, 3> scale{};
    for (size_t i = 0; i < 3; ++i) {
        scale[i] = kD50[i] * kD50[i] / white[i];
    }
    return LabRelativeTo(lab, scale);
}

bool Usable(const std::array<double, 3>& white) {
    for (const double v : white) {
        if (!(v > 1e-6) || !std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

}  // namespace

int32_t BoundChartAims(std::span<const uint8_t> proofer, int32_t aim,
                       const std::array<double, 3>& mediaWhite, std::vector<ChartPatch>* patches) {
    const bool absolute = aim == kChartAimAbsolute;
    const std::array<double, 3> white = Usable(mediaWhite) ? mediaWhite : kD50;
    std::vector<size_t> asked;
    std::vector<std::array<double, 3>> lab;
    asked.reserve(patches->size());
    lab.reserve(patches->size());
    for (size_t i = 0; i < patches->size(); ++i) {
        const ChartPatch& patch = (*patches)[i];
        if (ChartPatchUsable(patch)) {
            asked.push_back(i);
            lab.push_back(absolute ? LabOnWhite(patch.targetLab, white) : patch.targetLab);
        }
    }
    if (!ProoferRoundTrip(proofer, absolute, &lab)) {
        return -1;
    }
    int32_t outside = 0;
    for (size_t j = 0; j < asked.size(); ++j) {
        ChartPatch& patch = (*patches)[asked[j]];
        const std::array<double, 3> reached = absolute ? LabRelativeTo(lab[j], white) : lab[j];
        const LabColour want{patch.targetLab[0], patch.targetLab[1], patch.targetLab[2]};
        const LabColour got{reached[0], reached[1], reached[2]};
        if (DeltaE2000(want, got) > kProoferReachTolerance) {
            patch.reach = kOutOfReachWeight;
            for (size_t ch = 0; ch < 3; ++ch) {
                patch.printerLab[ch] += patch.targetLab[ch] - reached[ch];
            }
            ++outside;
        }
    }
    return outside;
}

void ReachChartPatches(AdjustWork* work) {
    if (work->chartProofer.empty()) {
        return;
    }
    // As measured, the aim leaves the patches as they are: they start again from the files'
    // readings here, so that a second profile loaded is bounded from the same aims.
    if (work->chartAim == kChartAimAsMeasured &&
        work->chartMeasured.size() == work->chartPatches.size()) {
        work->chartPatches = work->chartMeasured;
    }
    const int32_t outside = BoundChartAims(work->chartProofer, work->chartAim,
                                           MediaWhiteXyz(work->workProfile), &work->chartPatches);
    work->chartOutOfReach = outside < 0 ? 0 : outside;
}

}  // namespace vellicor
