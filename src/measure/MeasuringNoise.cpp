#include "measure/MeasuringNoise.h"

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "colour/DeltaE.h"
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
        LabColour mean;
        for (size_t i : members) {
            mean.l += data.patches[i].lab[0];
            mean.a += data.patches[i].lab[1];
            mean.b += data.patches[i].lab[2];
        }
        const double n = static_cast<double>(members.size());
        mean.l /= n;
        mean.a /= n;
        mean.b /= n;
        for (size_t i : members) {
            const LabColour reading{data.patches[i].lab[0], data.patches[i].lab[1],
                                    data.patches[i].lab[2]};
            spread.push_back(DeltaE2000(mean, reading));
        }
    }
    noise.spread = StatisticsOf(spread);
    return noise;
}

}  // namespace vellicor
