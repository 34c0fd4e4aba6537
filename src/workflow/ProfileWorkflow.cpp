#include "workflow/ProfileWorkflow.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "engine/LutGrid.h"
#include "engine/TableWorkers.h"
#include "icc/ProfileNames.h"
#include "work/ProfileTables.h"
#include "work/SourceTable.h"
#include "workflow/ModeTable.h"

namespace vellicor {

bool SpotRowIsComplete(const SpotSheetState& spot, size_t row) {
    return spot.spotTargetMeasured[row] == 1 && spot.spotPrinterMeasured[row] == 1 &&
           spot.spotCmykEntered[row] == 1 &&
           (spot.spotUseAdjusted == 0 || spot.spotAdjustedMeasured[row] == 1);
}

namespace {

// What Choose Profile keeps of each distinct table between correcting it and telling what the
// written table will hold.
struct TablePass {
    AdjustSession* session = nullptr;
    const ModeRow* mode = nullptr;  // null: the tables as stored
    DeltaE2000Statistics statistics = DeltaE2000Statistics::kMeasured;
    std::array<int32_t, kTableCount> status{};
    std::array<int32_t, kTableCount> clampedNodes{};
    std::array<TableChange, kTableCount>* changes = nullptr;
    // The working profile's tables were left out of its copy: each is filled from the source
    // before it is written.
    bool unfilled = false;
    // A table's values go once it is written and told: nothing reads them after.
    bool releaseValues = false;
};

// A large block the allocator took from its heap, not mapped on its own, is not given back to
// the system when freed unless asked.
void GiveBackFreedPages() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void CorrectTable(AdjustWork* record, int32_t table, void* context) {
    TablePass& pass = *static_cast<TablePass*>(context);
    const size_t t = static_cast<size_t>(table);
    const ModeRow* mode = pass.mode;
    pass.status[t] = mode != nullptr ? mode->correct(pass.session, record) : 0;
    ApplyDeltas(record, mode != nullptr ? mode->DeltaRulesFor(*record) : DeltaRules{});
    pass.clampedNodes[t] = record->clampedNodes;
}

// Tells the tally of a table's change the nodes the write changed.
void TallyNodes(void* context, std::span<const WrittenNode> nodes) {
    static_cast<TableChangeTally*>(context)->AddWritten(nodes);
}

// The change is told as the written table holds it: one pass writes each node's codes into the
// working profile and tells the tally what they decode to. A table whose encoding cannot carry
// the change keeps its colours and its codes. Touches no table but its own.
void TellTable(AdjustWork*, int32_t table, void* context) {
    TablePass& pass = *static_cast<TablePass*>(context);
    AdjustWork* work = &pass.session->work;
    const size_t t = static_cast<size_t>(table);
    if (pass.unfilled) {
        const uint32_t signature = TableSignature(table);
        const std::span<const uint8_t> loaded = IccTagData(work->sourceProfile, signature);
        const std::span<uint8_t> place = IccTagDataInPlace(&work->workProfile, signature);
        if (place.size() == loaded.size()) {
            std::copy(loaded.begin(), loaded.end(), place.begin());
        }
    }
    // The table as it was is read from the source profile, which the correction leaves alone.
    const SourceTable before(*work, table);
    TableChange& change = (*pass.changes)[t];
    TableChangeTally tally(work->lutSlots[t], pass.statistics);
    std::string reason;
    const int32_t status = WriteTableTelling(work, table, TallyNodes, &tally, nullptr, &reason);
    if (status != kOk) {
        LutSlot& slot = work->lutSlots[t];
        before.Restore(&slot);
        change = CompareTables(before, slot, pass.statistics);
        change.status = status;
        change.reason = reason;
        return;
    }
    change = tally.Finish();
    change.status = pass.status[t];
    change.clampedNodes = pass.clampedNodes[t];
    // A mode that weighs the written table as a whole reads it where it was written: the
    // working profile, whose table held the codes of the load (Choose Profile has just loaded
    // it), so the pass wrote it in place.
    if (pass.mode != nullptr && pass.mode->tellChange != nullptr) {
        const SourceTable written(*work, table, work->workProfile);
        pass.mode->tellChange(*work, work->lutSlots[t], before, written, &change);
    }
    // Written where the table was loaded, its codes are the table from now on (storing it again
    // keeps them).
    if (pass.releaseValues && work->storedTables[t] != 0) {
        std::vector<uint8_t>().swap(work->lutSlots[t].clut);
        GiveBackFreedPages();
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
        Fail(&result.load, kProfileCannotOpen,
             "the path is longer than " + std::to_string(kPathCapacity - 1) + " bytes");
        return result;
    }
    if (const int32_t status = LoadProfileTables(work); status != kOk) {
        Fail(&result.load, status, work->lastError);
        return result;
    }

    const ModeRow* mode = ModeRowOf(work->adjustMode);
    const std::function<void()> restore =
        mode != nullptr && mode->prepare != nullptr ? mode->prepare(session) : nullptr;
    // The tables that hold nodes of their own; the others are carried over unchanged or
    // corrected with the table whose data they share.
    std::array<int32_t, kTableCount> distinct{};
    size_t count = 0;
    TablePass pass;
    pass.session = session;
    pass.mode = mode;
    pass.statistics = options.statistics;
    pass.changes = &result.tables;
    for (int32_t table = 0; table < kTableCount; ++table) {
        const LutSlot& slot = work->lutSlots[static_cast<size_t>(table)];
        if (slot.gridPoints > 0 && slot.sharedWith < 0) {
            distinct[count++] = table;
        }
    }
    const std::span<const int32_t> tables(distinct.data(), count);
    int32_t threads = options.threads > 0 ? options.threads : CorrectionThreads(*work);
    if (mode != nullptr && mode->asksWhileCorrecting) {
        threads = 1;
    }
    // Everything the correction needs is allocated before it starts.
    TableWorkers workers;
    workers.Prepare(work, tables, threads);
    workers.Run(work, tables, CorrectTable, &pass, TableWorkers::Lending::kSlots);
    // The grids are done with: their pages go back before the working profile is given a block
    // of its own to store the tables in, so that the two are never held at once.
    work->deltaGrid.Forget();
    workers.ForgetGrids();
    // Telling writes each table into the working profile, which shares the source's block until
    // then: it is made its own once here, not by the first of several threads, with the tables
    // to be written left out of the copy, so that each is first touched when it is written.
    // Unless the B2A tables are to follow the corrected values, a table's values go once it is
    // written; told one after another, the tables are then held three times over (as read, as
    // values and as written) one at a time, never all at once. Otherwise telling holds nothing
    // per table, so it takes as many threads as the tables repay.
    std::array<uint32_t, kTableCount> signatures{};
    for (size_t i = 0; i < count; ++i) {
        signatures[i] = TableSignature(distinct[i]);
    }
    const bool shared = work->workProfile.data.Shared();
    const bool owned = IccOwnDataUnfilled(&work->workProfile, std::span<const uint32_t>(
                                                                  signatures.data(), count)) == kOk;
    pass.unfilled = owned && shared;
    pass.releaseValues = mode != nullptr &&
                         options.values == ChooseProfileOptions::TableValues::kReleased &&
                         work->followB2A == 0;
    const int32_t tellThreads = !owned || pass.releaseValues ? 1
                                : options.threads > 0        ? options.threads
                                                             : TableThreads(*work);
    if (tellThreads != workers.Threads()) {
        workers.Prepare(work, tables, tellThreads, TableWorkers::Lending::kNone);
    }
    workers.Run(work, tables, TellTable, &pass, TableWorkers::Lending::kNone);
    if (count > 0) {
        work->clampedNodes = pass.clampedNodes[static_cast<size_t>(distinct[count - 1])];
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
    if (restore) {
        restore();
    }
    if (work->followB2A == 1) {
        // Read and sized once the correction's grids have gone back, so that its memory is
        // never held beside theirs; following itself allocates nothing.
        B2AFollowWorkspace space;
        SizeB2AFollow(*work, &space);
        result.b2aStatus = FollowB2ATables(work, &space, &result.b2a);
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

std::vector<std::string> ChartPassText(const ChooseProfileResult& result) {
    // The chart's measurements are colorimetric: the colorimetric table is judged first.
    for (const int32_t table : {1, 0, 2}) {
        const TableChange* change = &result.tables[static_cast<size_t>(table)];
        if (change->sharedWith >= 0 && change->sharedWith < kTableCount) {
            change = &result.tables[static_cast<size_t>(change->sharedWith)];
        }
        if (!change->chartVerdict.judged) {
            continue;
        }
        const Statistics& after = change->chartAfter;
        char figures[160];
        std::snprintf(figures, sizeof figures,
                      "%s at the patches, predicted: dE00 mean %.2f, 95th percentile %.2f, max "
                      "%.2f",
                      TableName(table), after.mean, after.p95, after.max);
        std::vector<std::string> lines = {figures};
        for (std::string& line : ChartVerdictLines(change->chartVerdict)) {
            lines.push_back(std::move(line));
        }
        return lines;
    }
    return {};
}

int32_t GenerateProfile(AdjustWork* work, std::string_view path, OnExisting onExisting) {
    return WriteAdjustedProfileTo(work, path, onExisting);
}

}  // namespace vellicor
