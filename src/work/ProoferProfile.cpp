#include "work/ProoferProfile.h"

#include <lcms2.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "colour/LcmsHandles.h"
#include "icc/IccProfile.h"

namespace vellicor {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

ProfileHandle Open(std::span<const uint8_t> bytes) {
    if (bytes.empty()) {
        return ProfileHandle{};
    }
    return ProfileHandle(
        cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
}

// A table for the colorimetric intents in one direction: their own, or the perceptual one
// that stands in for a profile holding only that.
bool HasTable(cmsHPROFILE profile, int direction) {
    return cmsIsCLUT(profile, INTENT_RELATIVE_COLORIMETRIC,
                     static_cast<cmsUInt32Number>(direction)) ||
           cmsIsCLUT(profile, INTENT_PERCEPTUAL, static_cast<cmsUInt32Number>(direction));
}

// L*a*b* to the proofer's device values and back, as one transform: the proofer twice, the
// output of the first step and the input of the second.
TransformHandle RoundTrip(cmsHPROFILE proofer, bool absolute) {
    const ProfileHandle lab(cmsCreateLab4Profile(nullptr));
    if (!lab) {
        return TransformHandle{};
    }
    std::array<cmsHPROFILE, 4> chain = {lab.get(), proofer, proofer, lab.get()};
    // Unoptimised: a precomputed grid of the round trip would add its own interpolation error
    // to what the proofer's tables do.
    return TransformHandle(cmsCreateMultiprofileTransform(
        chain.data(), static_cast<cmsUInt32Number>(chain.size()), TYPE_Lab_DBL, TYPE_Lab_DBL,
        absolute ? INTENT_ABSOLUTE_COLORIMETRIC : INTENT_RELATIVE_COLORIMETRIC,
        cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
}

}  // namespace

std::string ProoferProfileFault(std::span<const uint8_t> bytes) {
    const ProfileHandle profile = Open(bytes);
    if (!profile) {
        return "LittleCMS cannot open it as a profile";
    }
    if (cmsGetDeviceClass(profile.get()) != cmsSigOutputClass) {
        return "it is no output (printer) profile";
    }
    if (!HasTable(profile.get(), LCMS_USED_AS_INPUT)) {
        return "it has no device-to-Lab table (A2B1 or A2B0)";
    }
    if (!HasTable(profile.get(), LCMS_USED_AS_OUTPUT)) {
        return "it has no Lab-to-device table (B2A1 or B2A0)";
    }
    if (!RoundTrip(profile.get(), false) || !RoundTrip(profile.get(), true)) {
        return "LittleCMS cannot make its colorimetric transforms";
    }
    return {};
}

int32_t ReadProoferProfile(const std::string& path, std::vector<uint8_t>* bytes, Failure* failure) {
    bytes->clear();
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return Fail(failure, kProfileCannotOpen,
                    path + ": the proofer's profile cannot be opened: " + std::strerror(errno));
    }
    // Read as every profile is: the header checked, and no more than its size field gives.
    std::vector<uint8_t> read;
    Failure unread;
    if (IccReadProfileBytes(file.get(), &read, &unread) != kOk) {
        return Fail(failure, kProoferUnusable, path + ": no proofer's profile: " + unread.reason);
    }
    if (const std::string fault = ProoferProfileFault(read); !fault.empty()) {
        return Fail(failure, kProoferUnusable, path + ": no proofer's profile: " + fault);
    }
    *bytes = std::move(read);
    return kOk;
}

bool ProoferRoundTrip(std::span<const uint8_t> bytes, bool absolute,
                      std::vector<std::array<double, 3>>* lab) {
    const ProfileHandle profile = Open(bytes);
    if (!profile || cmsGetDeviceClass(profile.get()) != cmsSigOutputClass) {
        return false;
    }
    const TransformHandle transform = RoundTrip(profile.get(), absolute);
    if (!transform) {
        return false;
    }
    std::vector<cmsCIELab> in(lab->size());
    for (size_t i = 0; i < lab->size(); ++i) {
        in[i] = cmsCIELab{(*lab)[i][0], (*lab)[i][1], (*lab)[i][2]};
    }
    std::vector<cmsCIELab> out(in.size());
    cmsDoTransform(transform.get(), in.data(), out.data(), static_cast<cmsUInt32Number>(in.size()));
    for (size_t i = 0; i < lab->size(); ++i) {
        (*lab)[i] = {out[i].L, out[i].a, out[i].b};
    }
    return true;
}

}  // namespace vellicor
