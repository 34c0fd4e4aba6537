#include "workflow/ProfileWorkflow.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/AccurateAdjust.h"
#include "engine/LutGrid.h"
#include "engine/QuickAdjust.h"
#include "engine/SpotAdjust.h"
#include "icc/ProfileNames.h"
#include "work/ProfileTables.h"

namespace vellicor {

bool SpotRowIsComplete(const SpotSheetState& spot, size_t row) {
    return spot.spotTargetMeasured[row] == 1 && spot.spotPrinterMeasured[row] == 1 &&
           spot.spotCmykEntered[row] == 1 &&
           (spot.spotUseAdjusted == 0 || spot.spotAdjustedMeasured[row] == 1);
}

namespace {

// Moves the complete spot rows, in their order, to the front; the rest is cleared.
void CompactSpotEntries(AdjustWork* work, const SpotSheetState& spot) {
    size_t kept = 0;
    for (size_t row = 0; row < static_cast<size_t>(kSheetRows); ++row) {
        if (SpotRowIsComplete(spot, row)) {
            work->spotEntries[kept++] = work->spotEntries[row];
        }
    }
    std::fill(work->spotEntries.begin() + static_cast<long>(kept), work->spotEntries.end(),
              SpotEntry{});
}

int32_t RunCorrection(AdjustSession* session) {
    AdjustWork* work = &session->work;
    switch (work->adjustMode) {
        case kModeAccurate:
            return AccurateAdjust(work, session->accurate);
        case kModeQuick:
            return RunQuickAdjustment(work);
        case kModeSpot:
            return SpotAdjust(work, session->spot, session->strongPrompt);
        case kModeChart:
            return ChartAdjust(work);
        default:
            return 0;
    }
}

}  // namespace

bool ChooseProfileResult::Succeeded() const {
    return Loaded() && b2aStatus == 0 &&
           std::all_of(tables.begin(), tables.end(),
                       [](const TableChange& t) { return t.status == 0; });
}

ChooseProfileResult ChooseProfile(AdjustSession* session, std::string_view path) {
    AdjustWork* work = &session->work;
    ChooseProfileResult result;
    if (!SetPathField(&work->inputPath, path)) {
        IccFreeProfile(&work->sourceProfile);
        IccFreeProfile(&work->workProfile);
        work->lastError = "the path is longer than " + std::to_string(kPathCapacity - 1) + " bytes";
        result.loadStatus = kProfileCannotOpen;
        return result;
    }
    result.loadStatus = LoadProfileTables(work);
    if (result.loadStatus != kProfileOk) {
        return result;
    }

    // The dialog's rows stay where the user put them; the correction gets them compacted.
    std::unique_ptr<std::array<SpotEntry, kMeasurementRows>> dialogRows;
    if (work->adjustMode == kModeSpot) {
        dialogRows = std::make_unique<std::array<SpotEntry, kMeasurementRows>>(work->spotEntries);
        CompactSpotEntries(work, session->spot);
    }
    auto before = std::make_unique<LutSlot>();
    for (int table = 0; table < kTableCount; ++table) {
        work->currentTable = table;
        const LutSlot& slot = work->lutSlots[static_cast<size_t>(table)];
        TableChange& change = result.tables[static_cast<size_t>(table)];
        if (slot.sharedWith >= 0 && slot.sharedWith < table) {
            // Corrected once, with the table whose data it shares.
            change = result.tables[static_cast<size_t>(slot.sharedWith)];
            change.sharedWith = slot.sharedWith;
            continue;
        }
        if (slot.gridPoints == 0) {
            continue;  // not a table the engine can hold: carried over unchanged
        }
        *before = slot;
        const int32_t status = RunCorrection(session);
        ApplyDeltas(work);
        // The change is told as the written table will hold it, read back through its own
        // encoding; a table whose encoding cannot carry it keeps its colours and is not written.
        auto written = std::make_unique<LutSlot>();
        std::string reason;
        const int32_t readBack = ReadBackTable(*work, table, written.get(), &reason);
        if (readBack != kProfileOk) {
            work->lutSlots[static_cast<size_t>(table)] = *before;
            change = CompareTables(*before, *before);
            change.status = readBack;
            change.reason = reason;
            continue;
        }
        change = CompareTables(*before, *written);
        change.status = status;
        if (work->adjustMode == kModeChart) {
            change.clampedNodes = work->chartClampedNodes;
            change.chartBefore = MeasuredChartDeltaE(work->chartPatches);
            change.chartAfter = PredictedChartDeltaE(work->chartPatches, *before, *written);
        }
    }
    if (dialogRows) {
        work->spotEntries = *dialogRows;
    }
    if (work->followB2A == 1) {
        result.b2aStatus = FollowB2ATables(work, &result.b2a);
    }
    return result;
}

std::string ProposedProfileName(const AdjustWork& work, const std::tm& date) {
    const std::string input(work.inputPath.data(),
                            strnlen(work.inputPath.data(), work.inputPath.size()));
    return ProposedOutputName(input, date);
}

int32_t GenerateProfile(AdjustWork* work, std::string_view path, OnExisting onExisting) {
    return WriteAdjustedProfileTo(work, path, onExisting);
}

}  // namespace vellicor
