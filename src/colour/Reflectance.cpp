#include "colour/Reflectance.h"

#include <algorithm>
#include <cmath>

namespace vellicor {
namespace {

// CIE 1931 2° colour-matching functions x̄, ȳ, z̄ at 5 nm from 380 to 780 nm (CIE 15, its
// abridged table).
constexpr double kTableStartNm = 380.0;
constexpr double kTableStepNm = 5.0;
constexpr size_t kTableRows = 81;
constexpr std::array<std::array<double, 3>, kTableRows> kObserver2{{
    {0.001368, 0.000039, 0.006450},  // 380
    {0.002236, 0.000064, 0.010550},  // 385
    {0.004243, 0.000120, 0.020050},  // 390
    {0.007650, 0.000217, 0.036210},  // 395
    {0.014310, 0.000396, 0.067850},  // 400
    {0.023190, 0.000640, 0.110200},  // 405
    {0.043510, 0.001210, 0.207400},  // 410
    {0.077630, 0.002180, 0.371300},  // 415
    {0.134380, 0.004000, 0.645600},  // 420
    {0.214770, 0.007300, 1.039050},  // 425
    {0.283900, 0.011600, 1.385600},  // 430
    {0.328500, 0.016840, 1.622960},  // 435
    {0.348280, 0.023000, 1.747060},  // 440
    {0.348060, 0.029800, 1.782600},  // 445
    {0.336200, 0.038000, 1.772110},  // 450
    {0.318700, 0.048000, 1.744100},  // 455
    {0.290800, 0.060000, 1.669200},  // 460
    {0.251100, 0.073900, 1.528100},  // 465
    {0.195360, 0.090980, 1.287640},  // 470
    {0.142100, 0.112600, 1.041900},  // 475
    {0.095640, 0.139020, 0.812950},  // 480
    {0.057950, 0.169300, 0.616200},  // 485
    {0.032010, 0.208020, 0.465180},  // 490
    {0.014700, 0.258600, 0.353300},  // 495
    {0.004900, 0.323000, 0.272000},  // 500
    {0.002400, 0.407300, 0.212300},  // 505
    {0.009300, 0.503000, 0.158200},  // 510
    {0.029100, 0.608200, 0.111700},  // 515
    {0.063270, 0.710000, 0.078250},  // 520
    {0.109600, 0.793200, 0.057250},  // 525
    {0.165500, 0.862000, 0.042160},  // 530
    {0.225750, 0.914850, 0.029840},  // 535
    {0.290400, 0.954000, 0.020300},  // 540
    {0.359700, 0.980300, 0.013400},  // 545
    {0.433450, 0.994950, 0.008750},  // 550
    {0.512050, 1.000000, 0.005750},  // 555
    {0.594500, 0.995000, 0.003900},  // 560
    {0.678400, 0.978600, 0.002750},  // 565
    {0.762100, 0.952000, 0.002100},  // 570
    {0.842500, 0.915400, 0.001800},  // 575
    {0.916300, 0.870000, 0.001650},  // 580
    {0.978600, 0.816300, 0.001400},  // 585
    {1.026300, 0.757000, 0.001100},  // 590
    {1.056700, 0.694900, 0.001000},  // 595
    {1.062200, 0.631000, 0.000800},  // 600
    {1.045600, 0.566800, 0.000600},  // 605
    {1.002600, 0.503000, 0.000340},  // 610
    {0.938400, 0.441200, 0.000240},  // 615
    {0.854450, 0.381000, 0.000190},  // 620
    {0.751400, 0.321000, 0.000100},  // 625
    {0.642400, 0.265000, 0.000050},  // 630
    {0.541900, 0.217000, 0.000030},  // 635
    {0.447900, 0.175000, 0.000020},  // 640
    {0.360800, 0.138200, 0.000010},  // 645
    {0.283500, 0.107000, 0.000000},  // 650
    {0.218700, 0.081600, 0.000000},  // 655
    {0.164900, 0.061000, 0.000000},  // 660
    {0.121200, 0.044580, 0.000000},  // 665
    {0.087400, 0.032000, 0.000000},  // 670
    {0.063600, 0.023200, 0.000000},  // 675
    {0.046770, 0.017000, 0.000000},  // 680
    {0.032900, 0.011920, 0.000000},  // 685
    {0.022700, 0.008210, 0.000000},  // 690
    {0.015840, 0.005723, 0.000000},  // 695
    {0.011359, 0.004102, 0.000000},  // 700
    {0.008111, 0.002929, 0.000000},  // 705
    {0.005790, 0.002091, 0.000000},  // 710
    {0.004109, 0.001484, 0.000000},  // 715
    {0.002899, 0.001047, 0.000000},  // 720
    {0.002049, 0.000740, 0.000000},  // 725
    {0.001440, 0.000520, 0.000000},  // 730
    {0.001000, 0.000361, 0.000000},  // 735
    {0.000690, 0.000249, 0.000000},  // 740
    {0.000476, 0.000172, 0.000000},  // 745
    {0.000332, 0.000120, 0.000000},  // 750
    {0.000235, 0.000085, 0.000000},  // 755
    {0.000166, 0.000060, 0.000000},  // 760
    {0.000117, 0.000042, 0.000000},  // 765
    {0.000083, 0.000030, 0.000000},  // 770
    {0.000059, 0.000021, 0.000000},  // 775
    {0.000042, 0.000015, 0.000000},  // 780
}};

// The daylight components S0, S1, S2 at 10 nm from 300 to 830 nm (CIE 15); the CIE defines
// D50 from them with M1 and M2 rounded to three decimals, and its 5 nm values by linear
// interpolation between the 10 nm ones.
constexpr double kDaylightStartNm = 300.0;
constexpr double kDaylightStepNm = 10.0;
constexpr std::array<double, 54> kS0{
    0.04,  6,     29.6,  55.3,  57.3,  61.8,  61.5,  68.8,  63.4,  65.8,  94.8,  104.8, 105.9, 96.8,
    113.9, 125.6, 125.5, 121.3, 121.3, 113.5, 113.1, 110.8, 106.5, 108.8, 105.3, 104.4, 100,   96,
    95.1,  89.1,  90.5,  90.3,  88.4,  84,    85.1,  81.9,  82.6,  84.9,  81.3,  71.9,  74.3,  76.4,
    63.3,  71.7,  77,    65.2,  47.7,  68.6,  65,    66,    61,    53.3,  58.9,  61.9};
constexpr std::array<double, 54> kS1{
    0.02,  4.5,   22.4,  42,    40.6, 41.6,  38,    42.4,  38.5, 35,   43.4,  46.3, 43.9,  37.1,
    36.7,  35.9,  32.6,  27.9,  24.3, 20.1,  16.2,  13.2,  8.6,  6.1,  4.2,   1.9,  0,     -1.6,
    -3.5,  -3.5,  -5.8,  -7.2,  -8.6, -9.5,  -10.9, -10.7, -12,  -14,  -13.6, -12,  -13.3, -12.9,
    -10.6, -11.6, -12.2, -10.2, -7.8, -11.2, -10.4, -10.6, -9.7, -8.3, -9.3,  -9.8};
constexpr std::array<double, 54> kS2{
    0,    2,    4,    8.5,  7.8,  6.7,  5.3,  6.1,  3,    1.2, -1.1, -0.5, -0.7, -1.2,
    -2.6, -2.9, -2.8, -2.6, -2.6, -1.8, -1.5, -1.3, -1.2, -1,  -0.5, -0.3, 0,    0.2,
    0.5,  2.1,  3.2,  4.1,  4.7,  5.1,  6.7,  7.3,  8.6,  9.8, 10.2, 8.3,  9.6,  8.5,
    7,    7.6,  8,    6.7,  5.2,  7.4,  6.8,  7,    6.4,  5.5, 6.1,  6.5};
constexpr double kD50M1 = -1.039;
constexpr double kD50M2 = 0.363;

double D50At(double nm) {
    const double at = (nm - kDaylightStartNm) / kDaylightStepNm;
    const size_t low = std::min(static_cast<size_t>(std::floor(at)), kS0.size() - 2);
    const double f = at - static_cast<double>(low);
    const auto value = [](size_t i) { return kS0[i] + kD50M1 * kS1[i] + kD50M2 * kS2[i]; };
    return value(low) + f * (value(low + 1) - value(low));
}

// The Lagrange coefficients that give the value at `at` (in band units) from the bands
// `first` .. `first + order`.
void AddLagrange(double at, int32_t first, int32_t order, double scale,
                 const std::array<double, 3>& product, std::vector<std::array<double, 3>>* out) {
    for (int32_t i = 0; i <= order; ++i) {
        double coefficient = 1.0;
        for (int32_t j = 0; j <= order; ++j) {
            if (j != i) {
                coefficient *= (at - static_cast<double>(first + j)) / static_cast<double>(i - j);
            }
        }
        std::array<double, 3>& w = (*out)[static_cast<size_t>(first + i)];
        for (size_t c = 0; c < 3; ++c) {
            w[c] += coefficient * product[c] * scale;
        }
    }
}

}  // namespace

bool MakeD50Weights(const SpectralBands& bands, SpectralWeights* weights, std::string* reason) {
    const auto refuse = [reason](std::string why) {
        if (reason != nullptr) {
            *reason = std::move(why);
        }
        return false;
    };
    if (!std::isfinite(bands.startNm) || !std::isfinite(bands.stepNm) || bands.count < 2 ||
        bands.count > kSpectralMaxBands) {
        return refuse("the spectrum has too few or too many bands");
    }
    if (!(bands.stepNm >= kSpectralMinStepNm && bands.stepNm <= kSpectralMaxStepNm)) {
        return refuse("the spectrum's interval is not between 0.5 and 20 nm");
    }
    const double endNm = bands.startNm + bands.stepNm * (bands.count - 1);
    if (bands.startNm < kSpectralMinNm || endNm > kSpectralMaxNm) {
        return refuse("the spectrum reaches outside 300..830 nm");
    }
    if (bands.startNm > kSpectralMustStartBy || endNm < kSpectralMustEndFrom) {
        return refuse("the spectrum does not cover 420..680 nm, where the eye sees most");
    }

    SpectralWeights out;
    out.bands = bands;
    out.weights.assign(static_cast<size_t>(bands.count), {0.0, 0.0, 0.0});
    double ySum = 0;
    std::array<double, 3> sums{};
    const int32_t last = bands.count - 1;
    for (size_t row = 0; row < kTableRows; ++row) {
        const double nm = kTableStartNm + kTableStepNm * static_cast<double>(row);
        const double s = D50At(nm);
        const std::array<double, 3> product{s * kObserver2[row][0], s * kObserver2[row][1],
                                            s * kObserver2[row][2]};
        ySum += product[1];
        for (size_t c = 0; c < 3; ++c) {
            sums[c] += product[c];
        }
        const double at = (nm - bands.startNm) / bands.stepNm;
        const double nearest = std::round(at);
        if (at <= 0.0 || at >= static_cast<double>(last) || std::fabs(at - nearest) < 1e-9) {
            // On a band, or beyond the measured range where the nearest band stands for it.
            const int32_t band = static_cast<int32_t>(std::clamp(nearest, 0.0, double(last)));
            AddLagrange(static_cast<double>(band), band, 0, 1.0, product, &out.weights);
            continue;
        }
        const int32_t low = static_cast<int32_t>(std::floor(at));
        if (bands.count < 3) {
            AddLagrange(at, low, 1, 1.0, product, &out.weights);
        } else if (low == 0) {
            AddLagrange(at, 0, 2, 1.0, product, &out.weights);
        } else if (low + 1 == last) {
            AddLagrange(at, last - 2, 2, 1.0, product, &out.weights);
        } else {
            AddLagrange(at, low - 1, 3, 1.0, product, &out.weights);
        }
    }
    const double k = 1.0 / ySum;
    for (std::array<double, 3>& w : out.weights) {
        for (double& v : w) {
            v *= k;
        }
    }
    out.white = {sums[0] * k, 1.0, sums[2] * k};
    *weights = std::move(out);
    return true;
}

std::array<double, 3> SpectrumToXyz(const SpectralWeights& weights,
                                    std::span<const double> reflectance) {
    std::array<double, 3> xyz{};
    const size_t n = std::min(reflectance.size(), weights.weights.size());
    for (size_t i = 0; i < n; ++i) {
        for (size_t c = 0; c < 3; ++c) {
            xyz[c] += weights.weights[i][c] * reflectance[i];
        }
    }
    return xyz;
}

std::array<double, 3> SpectrumToLab(const SpectralWeights& weights,
                                    std::span<const double> reflectance) {
    const std::array<double, 3> xyz = SpectrumToXyz(weights, reflectance);
    // CIE 15's L*a*b*, in double precision.
    const auto f = [](double t) {
        constexpr double kEpsilon = 216.0 / 24389.0;
        constexpr double kKappa = 24389.0 / 27.0;
        return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
    };
    const double fx = f(xyz[0] / weights.white[0]);
    const double fy = f(xyz[1] / weights.white[1]);
    const double fz = f(xyz[2] / weights.white[2]);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

}  // namespace vellicor
