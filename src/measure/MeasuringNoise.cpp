#include "measure/MeasuringNoise.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "measure/PatchPairing.h"

namespace vellicor {

MeasuringNoise RepeatSpread(const CgatsData& data) {
    // CMYK rounded to steps of the match tolerance: the readings of one patch, written with
    // the same values, share a key.
    std::map<std::array<int64_t, 4>, std::vector<size_t>> groups;
    for (size_t i = 0; i < data.patches.size(); ++i) {
        std::array<int64_t, 4> key{};
        for (size_t c = 0; c < 4; ++c) {
            key[c] = std::llround(data.patches[i].cmyk[c] / kCmykMatchTolerance);
        }
        groups[key].push_back(i);
    }
    MeasuringNoise noise;
    std::vector<double> spread;
    for (const auto& [key, members] : groups) {
        if (members.size() < 2) {
            continue;
        }
        ++noise.repeatedPatches;
        noise.readings += static_cast<int32_t>(members.size());
        cmsCIELab mean{0, 0, 0};
        for (size_t i : members) {
            mean.L += data.patches[i].lab[0];
            mean.a += data.patches[i].lab[1];
            mean.b += data.patches[i].lab[2];
        }
        const double n = static_cast<double>(members.size());
        mean.L /= n;
        mean.a /= n;
        mean.b /= n;
        for (size_t i : members) {
            const cmsCIELab reading{data.patches[i].lab[0], data.patches[i].lab[1],
                                    data.patches[i].lab[2]};
            spread.push_back(cmsCIE2000DeltaE(&mean, &reading, 1.0, 1.0, 1.0));
        }
    }
    if (spread.empty()) {
        return noise;
    }
    std::sort(spread.begin(), spread.end());
    double sum = 0;
    for (double d : spread) {
        sum += d;
    }
    const size_t count = spread.size();
    const auto rank = static_cast<size_t>(std::ceil(0.95 * static_cast<double>(count)));
    noise.mean = sum / static_cast<double>(count);
    noise.p95 = spread[std::clamp<size_t>(rank, 1, count) - 1];
    noise.max = spread.back();
    return noise;
}

}  // namespace vellicor
