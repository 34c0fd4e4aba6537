#include "engine/ChartAdjustAim.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "icc/ByteOrder.h"

namespace vellicor {
namespace {

constexpr std::array<double, 3> kD50 = {0.9642, 1.0, 0.8249};
constexpr uint32_t kXyzType = IccSignature("XYZ ");
constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;

double LabF(double t) {
    return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
}

double LabFInverse(double f) {
    const double cube = f * f * f;
    return cube > kEpsilon ? cube : (116.0 * f - 16.0) / kKappa;
}

std::array<double, 3> LabOfXyz(const std::array<double, 3>& xyz) {
    const double fx = LabF(xyz[0] / kD50[0]);
    const double fy = LabF(xyz[1] / kD50[1]);
    const double fz = LabF(xyz[2] / kD50[2]);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

bool Usable(const std::array<double, 3>& white) {
    return std::all_of(white.begin(), white.end(),
                       [](double v) { return std::isfinite(v) && v > 1e-6; });
}

}  // namespace

std::array<double, 3> XyzOfLab(const std::array<double, 3>& lab) {
    const double fy = (lab[0] + 16.0) / 116.0;
    const double fx = fy + lab[1] / 500.0;
    const double fz = fy - lab[2] / 200.0;
    return {kD50[0] * LabFInverse(fx), kD50[1] * LabFInverse(fy), kD50[2] * LabFInverse(fz)};
}

std::array<double, 3> MediaWhiteXyz(const IccProfile& profile, bool* present) {
    if (present != nullptr) {
        *present = false;
    }
    const std::span<const uint8_t> tag = IccTagData(profile, IccSignature("wtpt"));
    uint32_t type = 0;
    if (!LoadBe32(tag, 0, &type) || type != kXyzType) {
        return kD50;
    }
    std::array<double, 3> white{};
    for (size_t i = 0; i < 3; ++i) {
        uint32_t fixed = 0;
        if (!LoadBe32(tag, 8 + 4 * i, &fixed)) {
            return kD50;
        }
        white[i] = static_cast<double>(static_cast<int32_t>(fixed)) / 65536.0;
    }
    if (!Usable(white)) {
        return kD50;
    }
    if (present != nullptr) {
        *present = true;
    }
    return white;
}

std::array<double, 3> LabRelativeTo(const std::array<double, 3>& lab,
                                    const std::array<double, 3>& white) {
    std::array<double, 3> xyz = XyzOfLab(lab);
    for (size_t i = 0; i < 3; ++i) {
        xyz[i] *= kD50[i] / white[i];
    }
    return LabOfXyz(xyz);
}

void AimChartPatches(AdjustWork* work) {
    if (work->chartAim != kChartAimRelative && work->chartAim != kChartAimAbsolute) {
        return;
    }
    std::array<double, 3> targetWhite{};
    std::array<double, 3> printerWhite{};
    if (work->chartAim == kChartAimRelative) {
        targetWhite = XyzOfLab(work->chartPapers[0]);
        printerWhite = XyzOfLab(work->chartPapers[1]);
    } else {
        targetWhite = MediaWhiteXyz(work->workProfile);
        printerWhite = targetWhite;
    }
    if (!Usable(targetWhite)) {
        targetWhite = kD50;
    }
    if (!Usable(printerWhite)) {
        printerWhite = kD50;
    }
    work->chartPatches = work->chartMeasured;
    for (ChartPatch& patch : work->chartPatches) {
        patch.targetLab = LabRelativeTo(patch.targetLab, targetWhite);
        patch.printerLab = LabRelativeTo(patch.printerLab, printerWhite);
    }
}

}  // namespace vellicor
