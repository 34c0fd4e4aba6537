#include "measure/MeasuringNoise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "colour/DeltaE.h"
#include "measure/NumberText.h"
#include "measure/PatchPairing.h"

namespace vellicor {
namespace {

// The root mean square of a three-dimensional normal error's length over its median:
// sqrt(3) over 1.538, the median of a chi distribution with three degrees of freedom.
constexpr double kRmsPerMedian = 1.126;

LabColour Colour(const std::array<double, 3>& v) {
    return LabColour{v[0], v[1], v[2]};
}

double Apart(const CgatsData& data, int32_t a, int32_t b) {
    return DeltaE2000(Colour(data.patches[static_cast<size_t>(a)].lab),
                      Colour(data.patches[static_cast<size_t>(b)].lab));
}

RepeatReading ReadingOf(const CgatsData& data, int32_t patch) {
    const CgatsPatch& p = data.patches[static_cast<size_t>(patch)];
    return RepeatReading{patch, p.line, p.lab};
}

// Whether one reading lies farther than kRepeatAgreement from what the others read (their
// median, channel by channel; for a pair, the other reading). Against the others' centre
// rather than the farthest pair, so that a colour a chart reads many times (ECI 2002 reads its
// paper 56 times) is not refused for the range that ordinary noise spreads over many readings.
bool OneFarFromTheOthers(const CgatsData& data, const std::vector<int32_t>& members) {
    std::array<std::vector<double>, 3> others;
    for (std::vector<double>& channel : others) {
        channel.reserve(members.size());
    }
    for (size_t i = 0; i < members.size(); ++i) {
        std::array<double, 3> centre{};
        for (size_t ch = 0; ch < 3; ++ch) {
            std::vector<double>& v = others[ch];
            v.clear();
            for (size_t j = 0; j < members.size(); ++j) {
                if (j != i) {
                    v.push_back(data.patches[static_cast<size_t>(members[j])].lab[ch]);
                }
            }
            std::sort(v.begin(), v.end());
            const size_t half = v.size() / 2;
            centre[ch] = v.size() % 2 == 1 ? v[half] : (v[half - 1] + v[half]) / 2;
        }
        const double d =
            DeltaE2000(Colour(data.patches[static_cast<size_t>(members[i])].lab), Colour(centre));
        if (d > kRepeatAgreement) {
            return true;
        }
    }
    return false;
}

// The readings of one CMYK when one of them is far from the others, with the farthest pair.
bool Disagree(const CgatsData& data, const std::vector<int32_t>& members,
              RepeatDisagreement* found) {
    if (members.size() < 2 || !OneFarFromTheOthers(data, members)) {
        return false;
    }
    double farthest = -1;
    size_t first = 0;
    size_t second = 0;
    for (size_t i = 0; i < members.size(); ++i) {
        for (size_t j = i + 1; j < members.size(); ++j) {
            const double d = Apart(data, members[i], members[j]);
            if (d > farthest) {
                farthest = d;
                first = i;
                second = j;
            }
        }
    }
    found->cmyk = data.patches[static_cast<size_t>(members[0])].cmyk;
    found->readings = static_cast<int32_t>(members.size());
    found->first = ReadingOf(data, members[first]);
    found->second = ReadingOf(data, members[second]);
    found->deltaE = farthest;
    // Of three readings or more, one far from every other while those agree is the odd one.
    for (size_t odd = 0; odd < members.size() && members.size() >= 3; ++odd) {
        double others = 0;
        double nearest = -1;
        for (size_t i = 0; i < members.size(); ++i) {
            if (i == odd) {
                continue;
            }
            const double d = Apart(data, members[odd], members[i]);
            nearest = nearest < 0 ? d : std::min(nearest, d);
            for (size_t j = i + 1; j < members.size(); ++j) {
                if (j != odd) {
                    others = std::max(others, Apart(data, members[i], members[j]));
                }
            }
        }
        if (others <= kRepeatAgreement && nearest > kRepeatAgreement) {
            found->odd = ReadingOf(data, members[odd]);
            found->othersWithin = others;
            break;
        }
    }
    return true;
}

std::string LabText(const std::array<double, 3>& v) {
    return "L* " + FixedText(v[0], 1) + " a* " + FixedText(v[1], 1) + " b* " + FixedText(v[2], 1);
}

std::string LineText(const RepeatReading& reading) {
    return reading.line > 0 ? "line " + std::to_string(reading.line)
                            : "patch " + std::to_string(reading.patch + 1);
}

std::string Count(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

MeasuringNoise RepeatSpread(const CgatsData& data) {
    MeasuringNoise noise;
    std::vector<double> spread;
    double squares = 0;
    for (const std::vector<int32_t>& members : PatchesByCmyk(data)) {
        if (members.size() < 2) {
            continue;
        }
        ++noise.repeatedPatches;
        noise.readings += static_cast<int32_t>(members.size());
        noise.degrees += static_cast<int32_t>(members.size()) - 1;
        std::array<double, 3> mean{};
        for (const int32_t i : members) {
            for (size_t ch = 0; ch < 3; ++ch) {
                mean[ch] += data.patches[static_cast<size_t>(i)].lab[ch];
            }
        }
        for (double& v : mean) {
            v /= static_cast<double>(members.size());
        }
        for (const int32_t i : members) {
            const double d =
                DeltaE2000(Colour(mean), Colour(data.patches[static_cast<size_t>(i)].lab));
            spread.push_back(d);
            squares += d * d;
        }
        RepeatDisagreement disagreement;
        if (Disagree(data, members, &disagreement)) {
            noise.disagreements.push_back(disagreement);
        }
    }
    noise.spread = StatisticsOf(spread);
    if (noise.degrees > 0) {
        noise.reading = std::sqrt(squares / noise.degrees);
    }
    return noise;
}

std::string RepeatDisagreementReason(const std::string& path, const MeasuringNoise& noise) {
    if (noise.disagreements.empty()) {
        return {};
    }
    const RepeatDisagreement& d = noise.disagreements.front();
    std::string reason = path + ": " + CmykName(d.cmyk) + " is read " + std::to_string(d.readings) +
                         " times, far apart: " + LabText(d.first.lab) + " (" + LineText(d.first) +
                         ") and " + LabText(d.second.lab) + " (" + LineText(d.second) +
                         ") differ by " + FixedText(d.deltaE, 2) + " dE00, more than the " +
                         FixedText(kRepeatAgreement, 1) +
                         " within which readings of one patch agree";
    if (d.odd.patch >= 0) {
        reason += "; the reading on " + LineText(d.odd) + " is the odd one (the other " +
                  std::to_string(d.readings - 1) + " agree within " + FixedText(d.othersWithin, 2) +
                  ")";
    }
    if (noise.disagreements.size() > 1) {
        reason +=
            "; " +
            Count(static_cast<int64_t>(noise.disagreements.size()), "patch is", "patches are") +
            " read far apart in all";
    }
    return reason + ": measure the patch again, or remove the wrong reading";
}

std::string RepeatSpreadText(const std::string& file, const MeasuringNoise& noise) {
    if (noise.repeatedPatches == 0) {
        return {};
    }
    return file + ": " + Count(noise.repeatedPatches, "patch", "patches") +
           " read more than once (" + std::to_string(noise.readings) +
           " readings), dE00 from their mean " + FixedText(noise.spread.mean, 2) + " mean, " +
           FixedText(noise.spread.max, 2) + " max";
}

ChartNoise NoiseOfRepeats(std::span<const MeasuringNoise> files) {
    ChartNoise noise;
    double squares = 0;
    int64_t degrees = 0;
    for (const MeasuringNoise& file : files) {
        squares += file.reading * file.reading * file.degrees;
        degrees += file.degrees;
        noise.repeatedPatches += file.repeatedPatches;
    }
    if (degrees == 0) {
        return ChartNoise{};
    }
    noise.source = NoiseSource::kRepeats;
    noise.deltaE = std::max(kNoiseFloor, std::sqrt(2.0 * squares / static_cast<double>(degrees)));
    return noise;
}

ChartNoise NoiseOfResidual(std::span<const double> remaining) {
    std::vector<double> values;
    values.reserve(remaining.size());
    for (const double v : remaining) {
        if (v >= 0) {
            values.push_back(v);
        }
    }
    if (values.empty()) {
        return ChartNoise{};
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    double median = *middle;
    if (values.size() % 2 == 0) {
        median = 0.5 * (median + *std::max_element(values.begin(), middle));
    }
    ChartNoise noise;
    noise.source = NoiseSource::kResidual;
    noise.deltaE = std::max(kNoiseFloor, kRmsPerMedian * median);
    return noise;
}

ChartVerdict JudgeRemaining(const ChartNoise& repeats, std::span<const double> remaining,
                            std::span<const ChartPatch> patches,
                            std::span<const std::string> names) {
    ChartVerdict verdict;
    verdict.noise = repeats.source == NoiseSource::kRepeats ? repeats : NoiseOfResidual(remaining);
    std::vector<double> values;
    values.reserve(remaining.size());
    for (const double v : remaining) {
        if (v >= 0) {
            values.push_back(v);
        }
    }
    if (values.empty() || verdict.noise.source == NoiseSource::kNone) {
        return verdict;
    }
    verdict.judged = true;
    verdict.remaining = StatisticsOf(values);
    const double limit = kWithinNoise * verdict.noise.deltaE;
    verdict.withinNoise = verdict.remaining.p95 <= limit;
    if (verdict.withinNoise) {
        return verdict;
    }
    std::vector<size_t> beyond;
    for (size_t i = 0; i < remaining.size(); ++i) {
        if (remaining[i] > limit) {
            beyond.push_back(i);
        }
    }
    // The worst first; among equals, the chart's order.
    std::sort(beyond.begin(), beyond.end(), [&](size_t a, size_t b) {
        return remaining[a] != remaining[b] ? remaining[a] > remaining[b] : a < b;
    });
    beyond.resize(std::min(beyond.size(), kWorstPatchesNamed));
    for (const size_t i : beyond) {
        RemainingPatch worst;
        worst.patch = static_cast<int32_t>(i);
        worst.deltaE = remaining[i];
        const std::string cmyk = i < patches.size() ? CmykName(patches[i].cmyk) : std::string();
        const std::string name = i < names.size() ? names[i] : std::string();
        worst.label = name.empty() || name == cmyk ? cmyk : name + " (" + cmyk + ")";
        verdict.worst.push_back(std::move(worst));
    }
    return verdict;
}

std::string ChartNoiseLine(const ChartNoise& noise) {
    const std::string figure = "Measuring noise: " + FixedText(noise.deltaE, 2) +
                               " dE00 between two readings of one colour";
    switch (noise.source) {
        case NoiseSource::kRepeats:
            return figure + ", from the files' repeated readings";
        case NoiseSource::kResidual:
            return figure +
                   ", estimated from what the correction leaves at the patches (no "
                   "patch is read more than once)";
        case NoiseSource::kNone:
            break;
    }
    return "Measuring noise: no patch is read more than once; what the correction leaves at the "
           "patches will tell it";
}

std::vector<std::string> ChartVerdictLines(const ChartVerdict& verdict) {
    if (!verdict.judged) {
        return {};
    }
    std::vector<std::string> lines = {ChartNoiseLine(verdict.noise)};
    if (verdict.withinNoise) {
        lines.emplace_back(kWithinNoiseSentence);
        return lines;
    }
    lines.push_back("the remaining difference is more than the measuring noise (95th percentile " +
                    FixedText(verdict.remaining.p95, 2) + " dE00); measure these patches again:");
    for (const RemainingPatch& patch : verdict.worst) {
        lines.push_back("  " + patch.label + ": " + FixedText(patch.deltaE, 2) + " dE00");
    }
    return lines;
}

}  // namespace vellicor
