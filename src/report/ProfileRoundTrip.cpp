#include "report/ProfileRoundTrip.h"

#include <lcms2.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "colour/DeltaE.h"
#include "colour/LcmsHandles.h"
#include "icc/LutTag.h"
#include "icc/TagTypes.h"

namespace vellicor {
namespace {

// The largest total ink the B2A gives over a Lab grid: the profile's ink limit.
double InkLimit(cmsHTRANSFORM toCmyk) {
    // Tries 17 * 17 * 17 = 4913 Lab colours, L in steps of 6.25 and a and b from -128 to 127. A
    // peak between grid points is not seen.
    double limit = 0;
    constexpr int kSteps = 17;
    for (int l = 0; l < kSteps; ++l) {
        for (int a = 0; a < kSteps; ++a) {
            for (int b = 0; b < kSteps; ++b) {
                const cmsCIELab lab{100.0 * l / (kSteps - 1), -128.0 + 255.0 * a / (kSteps - 1),
                                    -128.0 + 255.0 * b / (kSteps - 1)};
                double cmyk[4] = {};
                cmsDoTransform(toCmyk, &lab, cmyk, 1);
                limit = std::max(limit, cmyk[0] + cmyk[1] + cmyk[2] + cmyk[3]);
            }
        }
    }
    return limit;
}

PairRoundTrip Measure(cmsHPROFILE profile, cmsHPROFILE lab, int intent, int steps,
                      const PairRoundTrip* limitOf) {
    PairRoundTrip result;
    const size_t t = static_cast<size_t>(intent);
    if (!cmsIsTag(profile, cmsTagSignature(kDeviceToPcsTags[t])) ||
        !cmsIsTag(profile, cmsTagSignature(kPcsToDeviceTags[t]))) {
        result.reason = "the profile has no such pair";
        return result;
    }
    const auto u = static_cast<cmsUInt32Number>(intent);
    const TransformHandle toLab(cmsCreateTransform(profile, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, u,
                                                   cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
    const TransformHandle toCmyk(cmsCreateTransform(lab, TYPE_Lab_DBL, profile, TYPE_CMYK_DBL, u,
                                                    cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
    if (!toLab || !toCmyk) {
        result.reason = "LittleCMS cannot make transforms of the pair";
        return result;
    }
    result.inkLimit =
        limitOf != nullptr && limitOf->measured ? limitOf->inkLimit : InkLimit(toCmyk.get());
    // Four inks of at most 100 % each: more is a table LittleCMS cannot make sense of.
    if (!(result.inkLimit <= 400.0 + 1e-6)) {
        result.reason = "LittleCMS reads inks beyond 100 % from the B2A table";
        return result;
    }
    std::vector<double> errors;
    const double step = 100.0 / (steps - 1);
    for (int c = 0; c < steps; ++c) {
        for (int m = 0; m < steps; ++m) {
            for (int y = 0; y < steps; ++y) {
                for (int k = 0; k < steps; ++k) {
                    double cmyk[4] = {c * step, m * step, y * step, k * step};
                    if (cmyk[0] + cmyk[1] + cmyk[2] + cmyk[3] > result.inkLimit + 1e-6) {
                        continue;
                    }
                    cmsCIELab first;
                    cmsCIELab second;
                    double back[4] = {};
                    cmsDoTransform(toLab.get(), cmyk, &first, 1);
                    cmsDoTransform(toCmyk.get(), &first, back, 1);
                    cmsDoTransform(toLab.get(), back, &second, 1);
                    errors.push_back(
                        DeltaE2000({first.L, first.a, first.b}, {second.L, second.a, second.b}));
                }
            }
        }
    }
    if (errors.empty()) {
        result.reason = "no CMYK colour lies within the ink limit";
        return result;
    }
    result.measured = true;
    result.deltaE = StatisticsOf(errors);
    return result;
}

}  // namespace

ProfileRoundTrips MeasureRoundTrips(std::span<const uint8_t> bytes, int steps,
                                    const ProfileRoundTrips* limitsOf) {
    ProfileRoundTrips result;
    // A table this program cannot read (a curve that means nothing, such as a gamma of zero
    // or below) gives LittleCMS's lookups no meaning either: its pair is not measured.
    // Read in a copy of its own, let go before LittleCMS takes its copy of the file.
    std::array<std::string, kTableCount> unreadable;
    IccProfile parsed;
    const bool readable = IccParseProfile(bytes, &parsed) == kOk;
    for (int table = 0; readable && table < kTableCount; ++table) {
        const std::string index = std::to_string(table);
        for (const std::string& name : {"A2B" + index, "B2A" + index}) {
            const uint32_t signature = name[0] == 'A'
                                           ? kDeviceToPcsTags[static_cast<size_t>(table)]
                                           : kPcsToDeviceTags[static_cast<size_t>(table)];
            const std::span<const uint8_t> tag = IccTagData(parsed, signature);
            LutTag layout;
            std::string why;
            std::string& reason = unreadable[static_cast<size_t>(table)];
            if (!tag.empty() && reason.empty() && !ParseLutTag(tag, signature, &layout, &why)) {
                reason = name + " cannot be read: " + why;
            }
        }
    }
    IccFreeProfile(&parsed);
    const ProfileHandle profile(cmsOpenProfileFromMem(
        bytes.data(), static_cast<cmsUInt32Number>(std::min<size_t>(bytes.size(), UINT32_MAX))));
    const ProfileHandle lab(cmsCreateLab4Profile(nullptr));
    for (int table = 0; table < kTableCount; ++table) {
        if (!profile || !lab) {
            result[static_cast<size_t>(table)].reason = "LittleCMS cannot open the profile";
            continue;
        }
        const size_t t = static_cast<size_t>(table);
        if (!unreadable[t].empty()) {
            result[t].reason = unreadable[t];
            continue;
        }
        result[t] = Measure(profile.get(), lab.get(), table, std::max(steps, 2),
                            limitsOf != nullptr ? &(*limitsOf)[t] : nullptr);
    }
    return result;
}

}  // namespace vellicor
