#include "workflow/ProfileWorkflow.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "engine/AccurateAdjust.h"
#include "engine/ChartAdjustAim.h"
#include "engine/LutGrid.h"
#include "engine/QuickAdjust.h"
#include "engine/SpotAdjust.h"
#include "engine/TableWorkers.h"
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

// The record's correction of its current table: the caller's record, or a worker's holding the
// same settings.
int32_t RunCorrection(AdjustSession* session, AdjustWork* record) {
    switch (record->adjustMode) {
        case kModeAccurate:
            return AccurateAdjust(record, session->accurate);
        case kModeQuick:
            return RunQuickAdjustment(record);
        case kModeSpot:
            return SpotAdjust(record, session->spot, session->strongPrompt);
        case kModeChart:
            return ChartAdjust(record);
        default:
            return 0;
    }
}

// What Choose Profile keeps of each distinct table between correcting it and telling what the
// written table will hold.
struct TablePass {
    AdjustSession* session = nullptr;
    DeltaE2000Statistics statistics = DeltaE2000Statistics::kMeasured;
    std::array<std::unique_ptr<LutSlot>, kTableCount> before;
    std::array<int32_t, kTableCount> status{};
    std::array<int32_t, kTableCount> clampedNodes{};
    std::array<TableChange, kTableCount>* changes = nullptr;
};

void CorrectTable(AdjustWork* record, int32_t table, void* context) {
    TablePass& pass = *static_cast<TablePass*>(context);
    const size_t t = static_cast<size_t>(table);
    pass.status[t] = RunCorrection(pass.session, record);
    ApplyDeltas(record);
    pass.clampedNodes[t] = record->chartClampedNodes;
}

// The change is told as the written table will hold it, read back through its own encoding; a
// table whose encoding cannot carry it keeps its colours and is not written. Touches no table
// but its own.
void TellTable(AdjustWork*, int32_t table, void* context) {
    TablePass& pass = *static_cast<TablePass*>(context);
    AdjustWork* work = &pass.session->work;
    const size_t t = static_cast<size_t>(table);
    const LutSlot& before = *pass.before[t];
    TableChange& change = (*pass.changes)[t];
    LutSlot written;
    std::string reason;
    const int32_t readBack = ReadBackTable(*work, table, &written, &reason);
    if (readBack != kProfileOk) {
        work->lutSlots[t] = before;
        change = CompareTables(before, before, pass.statistics);
        change.status = readBack;
        change.reason = reason;
        return;
    }
    change = CompareTables(before, written, pass.statistics);
    change.status = pass.status[t];
    if (work->adjustMode == kModeChart) {
        change.clampedNodes = pass.clampedNodes[t];
        change.chartBefore = MeasuredChartDeltaE(work->chartPatches);
        change.chartAfter = PredictedChartDeltaE(work->chartPatches, before, written);
    }
}

}  // namespace

bool ChooseProfileResult::Succeeded() const {
    return Loaded() && b2aStatus == 0 &&
           std::all_of(tables.begin(), tables.end(),
                       [](const TableChange& t) { return t.status == 0; });
}

ChooseProfileResult ChooseProfile(AdjustSession* session, std::string_view path,
                                  const ChooseProfileOptions& options) {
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

    // The chart's patches in the colorimetry of the aim: the absolute one needs the profile's
    // media white point.
    if (work->adjustMode == kModeChart) {
        AimChartPatches(work);
    }
    // The dialog's rows stay where the user put them; the correction gets them compacted.
    std::unique_ptr<std::array<SpotEntry, kMeasurementRows>> dialogRows;
    if (work->adjustMode == kModeSpot) {
        dialogRows = std::make_unique<std::array<SpotEntry, kMeasurementRows>>(work->spotEntries);
        CompactSpotEntries(work, session->spot);
    }
    // The tables that hold nodes of their own; the others are carried over unchanged or
    // corrected with the table whose data they share.
    std::array<int32_t, kTableCount> distinct{};
    size_t count = 0;
    TablePass pass;
    pass.session = session;
    pass.statistics = options.statistics;
    pass.changes = &result.tables;
    for (int32_t table = 0; table < kTableCount; ++table) {
        const LutSlot& slot = work->lutSlots[static_cast<size_t>(table)];
        if (slot.gridPoints > 0 && slot.sharedWith < 0) {
            distinct[count++] = table;
            pass.before[static_cast<size_t>(table)] = std::make_unique<LutSlot>(slot);
        }
    }
    const std::span<const int32_t> tables(distinct.data(), count);
    // Spot colour mode may ask the user about a spot while it corrects, table by table.
    int32_t threads = options.threads > 0 ? options.threads : CorrectionThreads(*work);
    if (work->adjustMode == kModeSpot) {
        threads = 1;
    }
    // Everything the correction needs is allocated before it starts.
    TableWorkers workers;
    workers.Prepare(work, threads);
    workers.Run(work, tables, CorrectTable, &pass, TableWorkers::Lending::kSlots);
    workers.Run(work, tables, TellTable, &pass, TableWorkers::Lending::kNone);
    if (count > 0) {
        work->chartClampedNodes = pass.clampedNodes[static_cast<size_t>(distinct[count - 1])];
    }
    work->currentTable = kTableCount - 1;
    for (int32_t table = 0; table < kTableCount; ++table) {
        const LutSlot& slot = work->lutSlots[static_cast<size_t>(table)];
        const std::string& kept = work->keptTables[static_cast<size_t>(table)];
        if (!kept.empty()) {
            result.tables[static_cast<size_t>(table)].reason = kept;
            continue;
        }
        if (slot.sharedWith >= 0 && slot.sharedWith < table) {
            TableChange& change = result.tables[static_cast<size_t>(table)];
            change = result.tables[static_cast<size_t>(slot.sharedWith)];
            change.sharedWith = slot.sharedWith;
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

std::string KeptTablesText(const ChooseProfileResult& result) {
    std::string text;
    for (int32_t table = 0; table < kTableCount; ++table) {
        const TableChange& change = result.tables[static_cast<size_t>(table)];
        if (change.adjustable || change.sharedWith >= 0) {
            continue;
        }
        text += (text.empty() ? "" : "; ") + std::string(TableName(table)) + " kept unchanged";
        if (!change.reason.empty()) {
            text += ": " + change.reason;
        }
    }
    return text;
}

int32_t GenerateProfile(AdjustWork* work, std::string_view path, OnExisting onExisting) {
    return WriteAdjustedProfileTo(work, path, onExisting);
}

}  // namespace vellicor
