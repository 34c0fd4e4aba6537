#pragma once
// The curve element types, curveType ('curv') and parametricCurveType ('para'), as they stand
// inside lutAtoB tables. Gamma and parametric curves are sampled at kSampledCurveEntries points.

#include <cstdint>
#include <span>
#include <string>

#include "icc/ToneCurve.h"

namespace vellicor {

inline constexpr uint32_t kSampledCurveEntries = 4096;

// Reads one curve element of any curve type at `offset` of `tag`. On success `*size` is the
// element's length, padding to 4 bytes included; otherwise false with a reason.
bool ParseCurveElement(std::span<const uint8_t> tag, uint64_t offset, ToneCurve* curve,
                       uint64_t* size, std::string* reason);

// The readers of the two types, for the table of tag types: the element at `offset`, whose type
// is already known, into `curve`, and its length without padding into `*length`.
bool ReadCurveElement(std::span<const uint8_t> tag, uint64_t offset, ToneCurve* curve,
                      uint64_t* length, std::string* reason);
bool ReadParametricCurveElement(std::span<const uint8_t> tag, uint64_t offset, ToneCurve* curve,
                                uint64_t* length, std::string* reason);

}  // namespace vellicor
