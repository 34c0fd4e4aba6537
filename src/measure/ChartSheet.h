#pragma once
// The chart dialog without a window: the target, printer and optional adjusted-printer files,
// what they pair into, the delta E00 between them, and whether OK may close. The adjusted
// printer is the proof measured through the profile about to be chosen (a first pass's
// output): when given, the correction starts from it (see ChartImport.h).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "measure/ChartImport.h"
#include "work/AdjustWork.h"

namespace vellicor {

enum class ChartFile { kTarget, kPrinter, kAdjusted };
inline constexpr size_t kChartFiles = 3;

class ChartSheet {
  public:
    // Sets one file (empty clears it) and reads the files again once a target and a printer
    // are both chosen.
    void SetPath(ChartFile file, const std::string& path);
    const std::string& Path(ChartFile file) const { return paths_[static_cast<size_t>(file)]; }

    // The files were read and paired.
    bool Ready() const { return ready_; }
    // What the dialog shows under the files: the pairs, or why there are none, and the delta
    // E00 statistics as measured.
    std::vector<std::string> Summary() const;
    const ChartImportReport& Report() const { return report_; }

    // Puts the record in chart mode with the paired patches. Returns 0, or 10 (less data)
    // when the files have not been read and paired.
    int32_t Commit(AdjustWork* work) const;

  private:
    std::array<std::string, kChartFiles> paths_;
    bool ready_ = false;
    int32_t status_ = 0;
    ChartImportReport report_;
};

}  // namespace vellicor
