#pragma once
// Choose Profile and Generate Profile without a window: the one road that the
// window and the command line both drive.

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "base/Failure.h"
#include "engine/B2AFollow.h"
#include "engine/ChartAdjust.h"
#include "icc/AtomicFile.h"
#include "report/TableChange.h"
#include "work/AdjustWork.h"
#include "workflow/AdjustSession.h"

namespace vellicor {

struct ChooseProfileResult {
    // Status kOk, or the profile could not be loaded: 100 when its path does not fit the
    // record, else as LoadProfileTables (100 .. 103), with the cause.
    Failure load;
    std::array<TableChange, kTableCount> tables{};
    // What following did to the B2A tables, when the record asks them to follow.
    B2AFollowResult b2a{};
    int32_t b2aStatus = 0;  // 0, or 104 when a followed table could not be written

    bool Loaded() const { return load.status == kOk; }
    // Loaded, and no table's correction failed.
    bool Succeeded() const;
};

struct ChooseProfileOptions {
    // kLeftOut leaves the tables' CIEDE2000 statistics, which only the report shows, empty.
    DeltaE2000Statistics statistics = DeltaE2000Statistics::kMeasured;
    // Threads the distinct tables are corrected on; 0 lets the tables' size and the machine's
    // cores decide (CorrectionThreads). Spot colour mode, whose warning may ask the user while
    // it corrects, takes one table after another. The results are the same either way.
    int32_t threads = 0;
    // kReleased lets each table's node values go once it is written into the working profile and
    // told, so that a large profile's tables are never held as values beside the profile as read
    // and as written; the table is then its codes there, which storing it again keeps. kKept
    // leaves the corrected values in the slots, for a caller that reads what the correction asked
    // for. The B2A tables' following reads them, so a record that follows keeps them either way,
    // and so does one loaded without a mode (the tables as stored), which is loaded to be read.
    enum class TableValues { kReleased, kKept };
    TableValues values = TableValues::kReleased;
};

// Whether a spot row takes part in the correction: measured, with its CMYK entered.
bool SpotRowIsComplete(const SpotSheetState& spot, size_t row);

// Loads `path` into the session's record and corrects its three tables in the record's mode
// (then, when the record asks, has the B2A tables follow them),
// from the measuring dialogs' state; the session's prompt answers the strong-adjustment
// warning. The spot rows are given to the correction compacted (complete rows first, in their
// order); the rows the dialog holds are left where they are, so choosing again gives the same
// result.
ChooseProfileResult ChooseProfile(AdjustSession* session, std::string_view path,
                                  const ChooseProfileOptions& options = {});

// The tables a loaded profile carries over unchanged and why ("A2B2 kept unchanged: output
// curve 1 is not monotone"), or empty when every table is adjusted.
std::string KeptTablesText(const ChooseProfileResult& result);

// After a chart correction, for a face that shows one table's: what the colorimetric table
// (or the first one corrected) leaves at the patches, the measuring noise, and whether another
// pass would help or which patches to measure again. Empty for the other modes.
std::vector<std::string> ChartPassText(const ChooseProfileResult& result);

// The name Generate Profile proposes for the chosen profile on a date.
std::string ProposedProfileName(const AdjustWork& work, const std::tm& date);
// Writes the adjusted profile to `path`: 0, 101 or 104 (WriteAdjustedProfile). An existing
// file is replaced only with kReplace: the user's confirmation or request.
int32_t GenerateProfile(AdjustWork* work, std::string_view path,
                        OnExisting onExisting = OnExisting::kRefuse);

}  // namespace vellicor
