#pragma once
// How much a file's repeated readings of the same patch disagree: a chart read twice, or a
// chart that repeats patches, tells the measuring noise, against which a correction's
// remaining differences are judged. Readings of one patch far apart are not noise but a
// misread patch, and are refused rather than averaged. A chart without repeats tells its
// noise through what the correction leaves at its patches. That estimate cannot tell a misfit
// spread evenly over the chart from noise, and runs low where the correction follows part of
// the noise (a field with about as many nodes as the chart has patches): repeats tell it
// better.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/Statistics.h"
#include "measure/CgatsFile.h"
#include "work/AdjustWork.h"

namespace vellicor {

// A reading of one CMYK farther than this (dE00) from what its repeats read (the other reading
// of a pair, the median of more) is refused with them, not averaged. An
// instrument that reads a patch again, placed again, repeats it within about 0.3-0.5 dE00,
// and a proofer prints one colour across its sheet within about as much: three times the
// upper end is beyond what they explain together, while a reading of the wrong patch, a
// speck or a patch half read is usually several dE00 off. The average of two such readings
// is neither, and would move the correction by half the error.
inline constexpr double kRepeatAgreement = 1.5;

// A difference is within the noise when it is no more than this many times the noise's
// root mean square. Noise alone, three-dimensional and normal, leaves 95 % of the
// differences within 1.61 times its root mean square; the quarter more allows for a 95th
// percentile sampled over a chart's few hundred patches.
inline constexpr double kWithinNoise = 2.0;

// No instrument repeats a patch placed again better than about 0.1 dE00: a smaller estimate
// comes from files written, not measured, and would call every last hundredth worth a pass.
inline constexpr double kNoiseFloor = 0.1;

// The patches a summary names to measure again, the worst first.
inline constexpr size_t kWorstPatchesNamed = 5;

struct RepeatReading {
    int32_t patch = -1;  // index in the file
    int32_t line = 0;    // the file's line, 0 when unknown
    std::array<double, 3> lab{};
};

// One CMYK whose readings in a file do not agree.
struct RepeatDisagreement {
    std::array<double, 4> cmyk{};
    int32_t readings = 0;
    // The two readings farthest apart, in the file's order, and their CIEDE2000.
    RepeatReading first;
    RepeatReading second;
    double deltaE = 0;
    // With three readings or more, the one far from every other while the others agree: the
    // reading to measure again or remove (patch -1 when no one reading is the odd one), and
    // the largest CIEDE2000 among the others.
    RepeatReading odd;
    double othersWithin = 0;
};

struct MeasuringNoise {
    int32_t repeatedPatches = 0;  // CMYK values read more than once
    int32_t readings = 0;         // the readings of those patches
    // CIEDE2000 of each such reading from the mean of its patch's readings.
    Statistics spread;
    // The noise of one reading: those CIEDE2000 pooled as a standard deviation is (their
    // squares summed over every patch's readings less one), and the readings less one summed,
    // which weighs it against another file's.
    double reading = 0;
    int32_t degrees = 0;
    // The CMYK values with a reading farther than kRepeatAgreement from the others', in the
    // file's order.
    std::vector<RepeatDisagreement> disagreements;
};

// Patches that name one CMYK as the pairing by CMYK groups them (PatchesByCmyk) are readings
// of one patch.
MeasuringNoise RepeatSpread(const CgatsData& data);

// Why a file's repeated readings are refused: the first disagreement with both readings and
// their lines, the odd one when there is one, and how many more there are.
std::string RepeatDisagreementReason(const std::string& path, const MeasuringNoise& noise);

// A file's repeats in the summaries' words, "" when it has none: "the target: 24 patches read
// more than once (50 readings), dE00 from their mean 0.18 mean, 0.41 max".
std::string RepeatSpreadText(const std::string& file, const MeasuringNoise& noise);

enum class NoiseSource { kNone, kRepeats, kResidual };

// The measuring noise a chart correction is judged against: the root mean square CIEDE2000
// between a target's and a printer's reading of one colour that noise alone leaves, never
// below kNoiseFloor.
struct ChartNoise {
    NoiseSource source = NoiseSource::kNone;
    double deltaE = 0;
    int32_t repeatedPatches = 0;  // summed over the files, with kRepeats
};

// From the files' repeats, pooled (one instrument measured them all): one reading's noise
// twice over, as a difference of two readings has it. kNone when no file repeats a patch.
ChartNoise NoiseOfRepeats(std::span<const MeasuringNoise> files);

// From what a correction leaves at the patches (one CIEDE2000 per patch, negative for one
// not judged): the median, which a few patches out of the correction's reach do not move,
// scaled to the root mean square a normal noise of that median has. kNone without patches.
ChartNoise NoiseOfResidual(std::span<const double> remaining);

struct RemainingPatch {
    int32_t patch = 0;  // index among the chart's patches
    std::string label;  // its id (or name) and CMYK
    double deltaE = 0;  // what the correction leaves at it
};

// What is left after a chart correction, judged against the noise.
struct ChartVerdict {
    bool judged = false;  // a chart correction told what it leaves at its patches
    ChartNoise noise;
    Statistics remaining;
    // The remaining 95th percentile is within kWithinNoise times the noise.
    bool withinNoise = false;
    // When it is not: the patches beyond that, the worst first, at most kWorstPatchesNamed.
    std::vector<RemainingPatch> worst;
};

// Judges `remaining` (one CIEDE2000 per patch of `patches`, negative for one not judged)
// against `repeats`, or, when that has no source, against the noise the remaining tells
// itself. `names` (one per patch, or none) name the worst patches beside their CMYK.
ChartVerdict JudgeRemaining(const ChartNoise& repeats, std::span<const double> remaining,
                            std::span<const ChartPatch> patches,
                            std::span<const std::string> names);

// "Measuring noise: 0.42 dE00 between two readings of one colour, from the files' repeated
// readings" (or estimated from what the correction leaves, or not known yet).
std::string ChartNoiseLine(const ChartNoise& noise);

// After a pass: the noise, then the sentence that another pass will not help, or the patches
// to measure again, one a line.
std::vector<std::string> ChartVerdictLines(const ChartVerdict& verdict);

// The sentence a verdict within the noise ends in.
inline constexpr const char* kWithinNoiseSentence =
    "the remaining difference is within the measuring noise: another pass will not help";

}  // namespace vellicor
