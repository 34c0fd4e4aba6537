#pragma once
// The chart dialog without a window: the target, printer and optional adjusted-printer files,
// what they pair into, the delta E00 between them, and whether OK may close. The adjusted
// printer is the proof measured through the profile about to be chosen (a first pass's
// output): when given, the correction starts from it (see ChartImport.h).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Failure.h"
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

    // Files measured under different conditions (M0, M1, M2 ...) are refused unless the user
    // says so; the files are read again with the choice.
    void SetMixedConditions(bool allowed);
    // The files were measured under different conditions (refused, or allowed).
    bool ConditionsDiffer() const { return !report_.import.mixedConditions.empty(); }

    // The colorimetry the correction aims at (kChartAim... of engine/ChartAdjustAim.h); as
    // measured until one is chosen.
    void SetAim(int32_t aim) { aim_ = aim; }
    int32_t Aim() const { return aim_; }
    // The papers differ, so that an aim must be chosen before OK.
    bool NeedsAim() const { return ready_ && report_.papers.differ; }

    // The proofer's profile (empty: none), read and checked when chosen: the summary says how
    // many patches lie beyond its reach, or why it cannot be used, and OK then waits.
    void SetProofer(const std::string& path);
    const std::string& ProoferPath() const { return prooferPath_; }
    // Patches beyond the proofer's reach, with the aim chosen (the absolute aim judged on the
    // target's paper, which the profile about to be chosen is expected to carry as its white);
    // -1 without a usable proofer or before the files are read.
    int32_t OutOfReach() const;

    // The files were read and paired.
    bool Ready() const { return ready_; }
    // Ready, and an aim chosen where the papers ask for one.
    bool CanCommit() const;
    // What the dialog shows under the files: the pairs, or why there are none, and the delta
    // E00 statistics as measured.
    std::vector<std::string> Summary() const;
    const ChartImportReport& Report() const { return report_; }

    // Puts the record in chart mode with the paired patches, the aim and the proofer's
    // profile. Returns 0, 10 (less data) when the files have not been read and paired or the
    // proofer's profile cannot be used, or 34 when the papers differ and no aim was chosen.
    int32_t Commit(AdjustWork* work) const;

  private:
    void Read();

    std::array<std::string, kChartFiles> paths_;
    bool mixedConditions_ = false;
    bool ready_ = false;
    int32_t aim_ = 0;
    int32_t status_ = 0;
    ChartImportReport report_;
    std::string prooferPath_;
    std::vector<uint8_t> proofer_;
    Failure prooferFailure_;
};

}  // namespace vellicor
