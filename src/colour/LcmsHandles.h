#pragma once
// Owners of LittleCMS's profile and transform handles, for every part that opens profiles with
// it: each closes what it holds, so that no early return leaks one.

#include <lcms2.h>

#include <memory>

namespace vellicor {

struct LcmsProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct LcmsTransformCloser {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using ProfileHandle = std::unique_ptr<void, LcmsProfileCloser>;
using TransformHandle = std::unique_ptr<void, LcmsTransformCloser>;

}  // namespace vellicor
