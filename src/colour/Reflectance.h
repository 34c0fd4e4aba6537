#pragma once
// Reflectance spectra to CIE XYZ and L*a*b* for illuminant D50 and the CIE 1931 2° observer,
// the conditions of the ICC connection space and of graphic-arts measurement.
//
// The weighting follows ASTM E308 for data at an interval coarser than the CIE tables': the
// reflectance is carried to the tables' 5 nm by third-degree Lagrange polynomials through the
// four nearest bands (second-degree in the first and last interval), a range the instrument
// did not measure is given the value of its nearest band, and the products with illuminant and
// observer are summed. Whatever the file's interval, this reduces to one weight per band and
// tristimulus value, computed once for the file and then applied to every patch.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vellicor {

// Evenly spaced bands: `count` values at startNm, startNm + stepNm, ...
struct SpectralBands {
    double startNm = 0;
    double stepNm = 0;
    int32_t count = 0;
};

// The range the weighting accepts: a spectrum must span at least the visible core (where the
// observer holds almost all of its weight) at an interval no coarser than ASTM E308's
// coarsest, and lie within the range instruments measure.
inline constexpr double kSpectralMinNm = 300.0;
inline constexpr double kSpectralMaxNm = 830.0;
inline constexpr double kSpectralMustStartBy = 420.0;
inline constexpr double kSpectralMustEndFrom = 680.0;
inline constexpr double kSpectralMaxStepNm = 20.0;
inline constexpr double kSpectralMinStepNm = 0.5;
inline constexpr int32_t kSpectralMaxBands = 1100;

struct SpectralWeights {
    SpectralBands bands;
    std::vector<std::array<double, 3>> weights;  // per band: its share of X, Y and Z
    std::array<double, 3> white{};               // XYZ of the perfect diffuser, Y = 1
};

// Weights for reflectances on `bands` under D50 and the 2° observer. False, with the cause in
// `reason`, for bands the weighting does not accept.
bool MakeD50Weights(const SpectralBands& bands, SpectralWeights* weights, std::string* reason);

// XYZ (Y = 1 for the perfect diffuser) of a reflectance given as fractions of 1, one per band.
std::array<double, 3> SpectrumToXyz(const SpectralWeights& weights,
                                    std::span<const double> reflectance);

// L*a*b* relative to the weights' own white, the XYZ of the perfect diffuser under the same
// illuminant and observer, so that a paper of reflectance 1 gives L* 100, a* 0, b* 0.
std::array<double, 3> SpectrumToLab(const SpectralWeights& weights,
                                    std::span<const double> reflectance);

}  // namespace vellicor
