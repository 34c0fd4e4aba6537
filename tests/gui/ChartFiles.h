#pragma once
// A small chart as a target, a printer and an adjusted-printer .ti3, for the import dialog:
// the printer drifts from the target by a different amount on each patch, the adjusted
// printer by a tenth of that.

#include <array>
#include <cmath>
#include <string>

#include "measure/CgatsFile.h"

namespace vellicor::guitest {

inline constexpr int kChartPatches = 24;

// A rough colour for a CMYK value, so that the pictures look like the inks: naive RGB, then
// sRGB to L*a*b* (D65).
inline std::array<double, 3> RoughLab(const std::array<double, 4>& cmyk) {
    std::array<double, 3> linear{};
    for (size_t i = 0; i < 3; ++i) {
        const double v = (1.0 - cmyk[i] / 100.0) * (1.0 - cmyk[3] / 100.0);
        linear[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    const double x = 0.4124 * linear[0] + 0.3576 * linear[1] + 0.1805 * linear[2];
    const double y = 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2];
    const double z = 0.0193 * linear[0] + 0.1192 * linear[1] + 0.9505 * linear[2];
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    const double fx = f(x / 0.9505);
    const double fy = f(y);
    const double fz = f(z / 1.089);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

inline CgatsExport Chart(double drift) {
    CgatsExport chart;
    chart.descriptor = "import test chart";
    for (int i = 0; i < kChartPatches; ++i) {
        CgatsPatch patch;
        patch.id = "A" + std::to_string(i + 1);
        patch.cmyk = {static_cast<double>((i * 35) % 100), static_cast<double>((i * 55) % 100),
                      static_cast<double>((i * 75) % 100), static_cast<double>((i / 6) * 20)};
        const double shift = drift * ((i * 7) % 5);
        patch.lab = RoughLab(patch.cmyk);
        patch.lab[0] -= shift * 0.5;
        patch.lab[1] += shift;
        patch.lab[2] -= shift;
        chart.patches.push_back(patch);
    }
    return chart;
}

struct ChartFiles {
    std::string target;
    std::string printer;
    std::string adjusted;
};

// Writes the three files into `folder`; false when one cannot be written.
inline bool WriteChartFiles(const std::string& folder, ChartFiles* files) {
    files->target = folder + "/target.ti3";
    files->printer = folder + "/printer.ti3";
    files->adjusted = folder + "/adjusted.ti3";
    return WriteCgatsFile(files->target, Chart(0.0)) == 0 &&
           WriteCgatsFile(files->printer, Chart(2.5)) == 0 &&
           WriteCgatsFile(files->adjusted, Chart(0.25)) == 0;
}

}  // namespace vellicor::guitest
