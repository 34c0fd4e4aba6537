#include "measure/MeasurementSheet.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "instrument/InstrumentControl.h"
#include "measure/CgatsFile.h"

namespace vellicor {

std::vector<std::string> ExportPaths(const std::string& chosen,
                                     const std::vector<std::string>& columns) {
    const auto endsWith = [](const std::string& text, const std::string& end) {
        return text.size() >= end.size() &&
               std::equal(end.rbegin(), end.rend(), text.rbegin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    };
    std::string stem = chosen;
    if (endsWith(stem, ".ti3")) {
        stem.resize(stem.size() - 4);
    }
    for (const std::string& column : columns) {
        if (endsWith(stem, " " + column)) {
            stem.resize(stem.size() - column.size() - 1);
            break;
        }
    }
    std::vector<std::string> paths;
    for (const std::string& column : columns) {
        paths.push_back(stem + " " + column + ".ti3");
    }
    return paths;
}

// Flags the first min(count, rowLimit) rows and clears the rest: count 5 with limit 3 flags rows 0
// to 2. The clamp keeps a negative or oversized count inside the array.
void MarkRowsBelow(std::array<int32_t, kSheetRows>* flags, int32_t count, int32_t rowLimit) {
    flags->fill(0);
    const int32_t rows = std::clamp(std::min(count, rowLimit), 0, kSheetRows);
    std::fill_n(flags->begin(), rows, 1);
}

MeasurementSheet::MeasurementSheet(AdjustWork& work, MeasurementRecord& measurement,
                                   const Binding& binding)
    : work_(work),
      measurement_(measurement),
      binding_(binding),
      rows_(binding.rows),
      selectedCell_(binding.selectedCell),
      useAdjusted_(binding.useAdjusted) {}

// The grid test must come first, because a cell outside the grid would index past the flags.
bool MeasurementSheet::Measured(int32_t cell) const {
    return CellInGrid(cell) && Flag(cell / rows_, cell % rows_) != 0;
}

// Flags in the adjusted column survive switching it off, so a flag alone isn't enough there: the
// column must also be in use.
std::optional<std::array<float, 3>> MeasurementSheet::MeasuredLab(int32_t cell) const {
    if (!Measured(cell) || (cell / rows_ == kAdjustedColumn && !UseAdjusted())) {
        return std::nullopt;
    }
    return CellLab(cell / rows_, cell % rows_);
}

Rgb8 MeasurementSheet::CellColour(int32_t cell) const {
    if (!CellInGrid(cell)) {
        return kUnmeasuredColour;
    }
    // The switched-off column is tested before the flags, so it shows as unused even where it
    // still holds measured cells.
    const int32_t column = cell / rows_;
    if (column == kAdjustedColumn && !UseAdjusted()) {
        return kUnusedColumnColour;
    }
    if (!Measured(cell)) {
        return kUnmeasuredColour;
    }
    const std::array<float, 3> lab = CellLab(column, cell % rows_);
    return LabToScreenColour(lab[0], lab[1], lab[2]);
}

void MeasurementSheet::RepaintColumn(SheetAction* action, int32_t column) const {
    for (int32_t row = 0; row < rows_; ++row) {
        action->RepaintCell(Cell(column, row));
    }
}

void MeasurementSheet::RepaintAll(SheetAction* action) const {
    for (int32_t column = 0; column < kSheetColumns; ++column) {
        RepaintColumn(action, column);
    }
    action->redrawFrames = true;
}

SheetAction MeasurementSheet::Open() {
    calibration_.reset();
    calibrationOffered_ = false;
    *selectedCell_ = 0;
    *useAdjusted_ = 0;
    work_.adjustMode = binding_.mode;
    for (int32_t* count : binding_.counts) {
        *count = 0;
    }
    *binding_.completeCount = 0;
    for (auto* flags : binding_.measured) {
        flags->fill(0);
    }
    ResetOwnFields();

    SheetAction action;
    RepaintAll(&action);
    action.refreshCmykFields = true;
    if (InstrumentOpenForMeasuring() == 0) {
        action.message = kDeviceErrorMessage;
        action.detail = InstrumentLastFailure().reason;
        action.end = SheetEnd::kCancel;
        return action;
    }
    action.timer = SheetTimer::kStart;
    return action;
}

SheetAction MeasurementSheet::Tick() {
    // An instrument that asks for a calibration gets the calibration dialog, once each time
    // it asks: a user who cancels it is not asked again at every tick.
    if (!calibration_ && InstrumentNeedsCalibration() == 1) {
        if (!calibrationOffered_) {
            calibrationOffered_ = true;
            return BeginCalibration();
        }
    } else if (!calibration_) {
        calibrationOffered_ = false;
    }
    SheetAction action;
    const int32_t cell = *selectedCell_;
    if (calibration_ || !CellInGrid(cell) || InstrumentButtonPressed(1) != 1) {
        return action;
    }
    const std::optional<std::array<float, 3>> lab = InstrumentMeasureLab(&measurement_);
    if (!lab) {
        action.message = kDeviceErrorMessage;
        action.detail = InstrumentLastFailure().reason;
        return action;
    }

    const int32_t column = cell / rows_;
    const int32_t row = cell % rows_;
    StoreLab(column, row, *lab);
    *binding_.counts.at(static_cast<size_t>(column)) = row + 1;
    Flag(column, row) = 1;

    int32_t next = cell + 1;
    if (column == kPrinterColumn && next == Cell(kAdjustedColumn, 0)) {
        next = 0;
    } else if (column == kAdjustedColumn && next == CellCount()) {
        next = Cell(kAdjustedColumn, 0);
    }
    *selectedCell_ = next;

    action.RepaintCell(cell);
    action.measuredCell = cell;
    // The patch is shown in the colour the instrument read.
    action.measuredColour = XyzToScreenColour(RecordFloat(measurement_, kRecordWordX),
                                              RecordFloat(measurement_, kRecordWordY),
                                              RecordFloat(measurement_, kRecordWordZ));
    action.redrawFrames = true;
    return action;
}

// A click in a switched-off adjusted column or outside the rows returns an empty action and leaves
// the selection alone, so the next press still lands where it would have.
SheetAction MeasurementSheet::Click(int32_t column, int32_t row) {
    SheetAction action;
    const bool columnAnswers = column == kTargetColumn || column == kPrinterColumn ||
                               (column == kAdjustedColumn && UseAdjusted());
    if (columnAnswers && row >= 0 && row < rows_) {
        *selectedCell_ = Cell(column, row);
        action.redrawFrames = true;
    }
    return action;
}

// Clears the flag but not the stored Lab value, sets the column's count to the deleted row, and
// steps the selection back so that repeated deletes walk upwards. With 10 rows, cell 10 steps to
// 9, while cells 0 and 20 stay selected, because neither the grid's start nor the adjusted
// column's top may be crossed.
SheetAction MeasurementSheet::DeleteSelected() {
    SheetAction action;
    const int32_t cell = *selectedCell_;
    if (!CellInGrid(cell)) {
        return action;
    }
    const int32_t column = cell / rows_;
    const int32_t row = cell % rows_;
    Flag(column, row) = 0;
    *binding_.counts.at(static_cast<size_t>(column)) = row;

    int32_t previous = cell - 1;
    if (column == kTargetColumn) {
        previous = std::max(previous, 0);
    } else if (column == kAdjustedColumn && previous == Cell(kPrinterColumn, rows_ - 1)) {
        previous = Cell(kAdjustedColumn, 0);
    }
    *selectedCell_ = previous;

    action.RepaintCell(cell);
    action.redrawFrames = true;
    return action;
}

// Only the switch and the selection change. The adjusted flags stay, so switching the column back
// on shows its earlier measurements again. Switching off moves the selection to cell 0, so that a
// press cannot land in the unused column.
SheetAction MeasurementSheet::ToggleUseAdjusted() {
    SheetAction action;
    if (UseAdjusted()) {
        *useAdjusted_ = 0;
        *selectedCell_ = 0;
    } else {
        *useAdjusted_ = 1;
        *selectedCell_ = Cell(kAdjustedColumn, 0);
    }
    RepaintColumn(&action, kAdjustedColumn);
    action.redrawFrames = true;
    return action;
}

SheetAction MeasurementSheet::LoadFile(FileDialogs* dialogs) {
    SheetAction action;
    const std::optional<std::string> path = dialogs->ChoosePath(MeasurementFileOpenRequest());
    if (!path) {
        return action;
    }
    if (ReadMeasurementFile(&work_, *path, &loadReport_) != 0) {
        // The cells keep what they show; only the per-column counts start again.
        for (int32_t* count : binding_.counts) {
            *count = 0;
        }
        AfterFailedLoad();
        action.message = kReadErrorMessage;
        return action;
    }
    // After a load the adjusted column is switched on and its first cell selected, ready for a
    // second pass. If it is still empty at OK, CompleteRows switches it off again.
    MarkLoadedRows(&action);
    *useAdjusted_ = 1;
    *selectedCell_ = Cell(kAdjustedColumn, 0);
    RepaintAll(&action);
    return action;
}

SheetAction MeasurementSheet::ImportRows(const PatchPicker& picker) {
    SheetAction action;
    const std::vector<int32_t> chosen = picker.ChosenPairs();
    // The picker's pairs must be for this sheet's mode and fit its rows; this is checked before
    // anything is stored, so a refusal changes neither record nor sheet.
    if (picker.Mode() != binding_.mode || chosen.empty() ||
        static_cast<int32_t>(chosen.size()) > rows_) {
        action.message = binding_.lessMessage;
        return action;
    }
    if (StorePairsInRecord(&work_, binding_.mode, picker.Pairs(), chosen, picker.WithAdjusted(),
                           &loadReport_) != 0) {
        action.message = kImproperValueMessage;
        return action;
    }
    // The selection goes to the row numbered by the count of chosen pairs. With 10 rows, 3 pairs
    // select row 3, and 10 pairs wrap to row 0, since row 10 would already belong to the next
    // column.
    MarkLoadedRows(&action);
    *useAdjusted_ = picker.WithAdjusted() ? 1 : 0;
    *selectedCell_ = Cell(picker.WithAdjusted() ? kAdjustedColumn : kTargetColumn,
                          static_cast<int32_t>(chosen.size()) % rows_);
    RepaintAll(&action);
    return action;
}

// Collects the complete rows in ascending order, the order MoveCompleteRowsToFront depends on. A
// row must be either complete or entirely empty; empty rows in between are allowed, so rows 0, 1
// and 3 can be accepted. Any half-filled row refuses the whole sheet with a message in the action.
bool MeasurementSheet::CompleteRows(SheetAction* action, std::vector<int32_t>* complete) {
    BeforeOkChecks();
    for (int32_t row = 0; row < rows_; ++row) {
        const bool target = Flag(kTargetColumn, row) != 0;
        const bool printer = Flag(kPrinterColumn, row) != 0;
        const bool adjusted = UseAdjusted() && Flag(kAdjustedColumn, row) != 0;
        if (target && printer && FieldsFilled(row)) {
            std::string refusal = AcceptCompleteRow(row);
            if (!refusal.empty()) {
                action->message = std::move(refusal);
                return false;
            }
            complete->push_back(row);
        } else if (target || printer || adjusted || !FieldsEmpty(row)) {
            action->message = binding_.lessMessage;
            return false;
        }
    }
    if (UseAdjusted()) {
        int32_t adjustedRows = 0;
        for (int32_t row = 0; row < rows_; ++row) {
            adjustedRows += Flag(kAdjustedColumn, row) != 0 ? 1 : 0;
        }
        // The loop above refuses an adjusted cell on an incomplete row, so comparing counts is
        // enough: equal numbers mean that every complete row has its adjusted value. With 5
        // complete rows, 3 adjusted ones are refused, while 0 means a first pass.
        if (adjustedRows != 0 && adjustedRows != static_cast<int32_t>(complete->size())) {
            action->message = binding_.lessMessage;
            return false;
        }
        if (adjustedRows == 0) {
            // The column goes grey whatever OK does next; a press must not land in it.
            *useAdjusted_ = 0;
            RepaintColumn(action, kAdjustedColumn);
            if (*selectedCell_ >= Cell(kAdjustedColumn, 0)) {
                *selectedCell_ = 0;
                action->redrawFrames = true;
            }
        }
    }
    if (complete->empty()) {
        action->message = binding_.lessMessage;
        return false;
    }
    return true;
}

SheetAction MeasurementSheet::ExportCgats(FileDialogs* dialogs) {
    SheetAction action;
    std::vector<int32_t> complete;
    if (!CompleteRows(&action, &complete)) {
        return action;
    }
    struct Column {
        MeasurementColumn column;
        const char* name;
    };
    std::vector<Column> columns = {{MeasurementColumn::kTarget, "Target"},
                                   {MeasurementColumn::kPrinter, "Printer"}};
    if (UseAdjusted()) {
        columns.push_back({MeasurementColumn::kAdjusted, "Adjusted"});
    }
    // One name for all the files, and one question for those that exist: a cancel of either
    // writes nothing.
    const std::optional<std::string> chosen = dialogs->ChoosePath(
        {true, "Vellicor.ti3", "ti3", "*.ti3|*.ti3||", kFileDialogHideReadOnly});
    if (!chosen) {
        AfterSaveCancelled(&action);
        return action;
    }
    std::vector<std::string> names;
    for (const Column& column : columns) {
        names.emplace_back(column.name);
    }
    const std::vector<std::string> paths = ExportPaths(*chosen, names);
    std::vector<std::string> existing;
    for (const std::string& path : paths) {
        std::error_code ignored;
        if (std::filesystem::exists(path, ignored)) {
            existing.push_back(path);
        }
    }
    if (!existing.empty() && !dialogs->ConfirmReplace(existing)) {
        AfterSaveCancelled(&action);
        return action;
    }
    const auto exporter = binding_.ownsLabRev ? CgatsExportFromLabRev : CgatsExportFromPointRev;
    for (size_t i = 0; i < columns.size(); ++i) {
        CgatsExport content;
        if (!exporter(work_, complete, columns[i].column, &content, &writeProblem_.reason)) {
            action.message = kGenerateErrorMessage;
            return action;
        }
        content.descriptor = std::string(columns[i].name) + " measurements";
        if (WriteCgatsFile(paths[i], content, &writeProblem_, AnsweredBySaveDialog(paths[i])) !=
            0) {
            action.message = kGenerateErrorMessage;
            return action;
        }
    }
    action.refreshCmykFields = true;
    return action;
}

SheetAction MeasurementSheet::Ok(FileDialogs* dialogs) {
    SheetAction action;
    std::vector<int32_t> complete;
    if (!CompleteRows(&action, &complete)) {
        return action;
    }
    *binding_.completeCount = static_cast<int32_t>(complete.size());

    const std::optional<std::string> path = dialogs->ChoosePath(MeasurementFileSaveRequest());
    if (!path) {
        AfterSaveCancelled(&action);
        return action;
    }
    MeasurementFileSection own{UseAdjusted() ? 2 : 1, complete};
    MeasurementFileLayout layout;
    if (binding_.ownsLabRev) {
        layout.labRev = std::move(own);
        layout.pointRev = RecordPointRevSection(work_);
    } else {
        layout.labRev = RecordLabRevSection(work_);
        layout.pointRev = std::move(own);
    }
    if (WriteMeasurementFile(work_, *path, layout, &writeProblem_, AnsweredBySaveDialog(*path)) !=
        0) {
        action.message = kGenerateErrorMessage;
        return action;
    }
    MoveCompleteRowsToFront(complete);
    RepaintAll(&action);
    if (InstrumentClose() == 0) {
        action.message = kDeviceErrorMessage;
        action.detail = InstrumentLastFailure().reason;
    }
    action.end = SheetEnd::kOk;
    return action;
}

// Closes the gaps: complete rows 0, 2 and 5 become 0, 1 and 2, and every row from 3 on is cleared.
// The list must be ascending without duplicates, so that a source row is never above its
// destination.
void MeasurementSheet::MoveCompleteRowsToFront(const std::vector<int32_t>& complete) {
    const auto kept = static_cast<int32_t>(complete.size());
    // Rows only move up, so a complete row is never overwritten before it has moved.
    for (int32_t to = 0; to < kept; ++to) {
        const int32_t from = complete[static_cast<size_t>(to)];
        if (from != to) {
            MoveRow(from, to);
        }
    }
    // Flags are rewritten rather than moved. That works because each kept row has target and
    // printer, and, with the column in use, CompleteRows has made sure each has an adjusted value
    // too.
    const int32_t adjusted = UseAdjusted() ? 1 : 0;
    for (int32_t row = 0; row < rows_; ++row) {
        const bool keep = row < kept;
        Flag(kTargetColumn, row) = keep ? 1 : 0;
        Flag(kPrinterColumn, row) = keep ? 1 : 0;
        Flag(kAdjustedColumn, row) = keep ? adjusted : 0;
        if (!keep) {
            ClearRow(row);
        }
    }
    *binding_.counts[kTargetColumn] = kept;
    *binding_.counts[kPrinterColumn] = kept;
    *binding_.counts[kAdjustedColumn] = kept * adjusted;
}

SheetAction MeasurementSheet::Cancel() {
    SheetAction action;
    if (InstrumentClose() == 0) {
        action.message = kDeviceErrorMessage;
        action.detail = InstrumentLastFailure().reason;
    }
    // The readings go with the dialog: no later data file, export or correction may find them.
    for (auto* flags : binding_.measured) {
        flags->fill(0);
    }
    for (int32_t row = 0; row < rows_; ++row) {
        ClearRow(row);
    }
    for (int32_t* count : binding_.counts) {
        *count = 0;
    }
    *binding_.completeCount = 0;
    *useAdjusted_ = 0;
    ClearRowExtras();
    action.end = SheetEnd::kCancel;
    return action;
}

SheetAction MeasurementSheet::BeginCalibration() {
    calibration_.emplace(&measurement_);
    calibration_->Init();
    SheetAction action;
    action.timer = SheetTimer::kStop;
    action.runCalibration = true;
    return action;
}

SheetAction MeasurementSheet::EndCalibration() {
    // Presses made during the calibration are discarded before the timer restarts, or the next
    // tick could take one as a measurement of the selected cell. calibrationOffered_ is left set,
    // so an instrument that still asks doesn't bring the dialog straight back.
    calibration_.reset();
    InstrumentDiscardPresses();
    SheetAction action;
    action.timer = SheetTimer::kStart;
    RepaintAll(&action);
    action.refreshCmykFields = true;
    return action;
}

}  // namespace vellicor
