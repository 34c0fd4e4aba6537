#pragma once
// A small chart as a target, a printer and an adjusted-printer .ti3, for the import dialog:
// the printer drifts from the target by a different amount on each patch, the adjusted
// printer by a tenth of that.

#include <cmath>
#include <string>

#include "measure/CgatsFile.h"

namespace vellicor::guitest {

inline constexpr int kChartPatches = 24;

inline CgatsExport Chart(double drift) {
    CgatsExport chart;
    chart.descriptor = "import test chart";
    for (int i = 0; i < kChartPatches; ++i) {
        CgatsPatch patch;
        patch.id = "A" + std::to_string(i + 1);
        patch.cmyk = {static_cast<double>((i * 35) % 100), static_cast<double>((i * 55) % 100),
                      static_cast<double>((i * 75) % 100), static_cast<double>((i % 4) * 20)};
        const double shift = drift * ((i * 7) % 5);
        const double hue = i * 0.7;
        patch.lab = {90.0 - 3.0 * i + shift * 0.5, 45.0 * std::cos(hue) + shift,
                     45.0 * std::sin(hue) - shift};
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
