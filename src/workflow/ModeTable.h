#pragma once
// The correction modes, one row each: everything in which one mode differs from another, so
// that Choose Profile, the report, the window and the command line look a mode up instead of
// telling the modes apart themselves. A new mode is a row here, its correction in engine/ and
// its dialog in the window's own table.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/LutGrid.h"
#include "report/ProfileReport.h"
#include "report/TableChange.h"
#include "work/AdjustWork.h"
#include "workflow/AdjustSession.h"

namespace vellicor {

struct ModeRow {
    int32_t mode = 0;          // the record's adjustMode
    const char* command = "";  // the command line's name of the mode
    const char* name = "";     // as the main form and the mode's own dialog show it
    // Which rows a measurement file's import takes when it holds more pairs than the mode's
    // sheet has rows; null for a mode that imports none.
    const char* rowChoice = nullptr;
    // The mode's settings in a few words, after its name on the line under Generate Profile:
    // "Quick: All, Cyan 0, lightness 0", "Accurate: 3 rows".
    std::string (*settingsText)(const AdjustWork& work) = nullptr;

    // Readies the record's measurements before its tables are corrected; returns what puts
    // back, after them, what the dialog showed (or an empty function). Null: nothing to ready.
    std::function<void()> (*prepare)(AdjustSession* session) = nullptr;
    // Corrects `record`'s current table into its deltaGrid: the session's record, or a
    // worker's holding the same settings. Returns the correction's status.
    int32_t (*correct)(AdjustSession* session, AdjustWork* record) = nullptr;
    // The correction may ask the user while it runs: its tables are corrected one after another.
    bool asksWhileCorrecting = false;
    // The unit of the deltas the correction fills in.
    DeltaUnit deltaUnit = DeltaUnit::kNode;
    // The filter smoothing applies to the correction, which may depend on what was measured.
    SmoothingFilter (*smoothing)(const AdjustWork& work) = nullptr;

    // What a table's change tells beyond its nodes, from the table before the correction (as
    // the source profile holds it) and as written (as the working profile holds it), both of
    // the shape of `slot`, the table's. Null: nothing more.
    void (*tellChange)(const AdjustWork& work, const LutSlot& slot, const SourceTable& before,
                       const SourceTable& written, TableChange* change) = nullptr;
    // The measured patches the report shows beside the tables. Null: none.
    std::vector<MeasuredPatch> (*reportPatches)(const AdjustSession& session) = nullptr;
    // Once the adjusted profile is saved, the window offers to verify the next proof (made
    // through the saved profile).
    bool offersVerify = false;

    // How ApplyDeltas reads and smooths this mode's deltas for `work`.
    DeltaRules DeltaRulesFor(const AdjustWork& work) const {
        return DeltaRules{deltaUnit,
                          smoothing != nullptr ? smoothing(work) : SmoothingFilter::kNone};
    }
};

// Every mode, in the order of the main form's buttons.
std::span<const ModeRow> ModeRows();
// The row of `mode`; null for a value that names no mode (0: the tables as stored).
const ModeRow* ModeRowOf(int32_t mode);
// The row whose command-line name is `command`; null when none is.
const ModeRow* ModeRowNamed(std::string_view command);
// The name of `mode`, or an empty text for a value that names no mode.
const char* ModeName(int32_t mode);

}  // namespace vellicor
