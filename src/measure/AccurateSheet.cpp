/*
 * Keeps the accurate dialog's three columns of L*a*b* in the shared work record and tells the base
 * sheet where their counts, measured flags and selection live. MeasurementSheet drives the work
 * through the overrides here, which reach the colours through one column lookup. The measured
 * flags sit apart in the sheet state, and after a load they are set from the record's counts.
 */
#include "measure/AccurateSheet.h"

#include "engine/AccurateAdjust.h"

namespace vellicor {

// The flag and count lists both run Target, Printer, Adjusted and must stay in that order. The
// state is held by reference, so it must outlive the sheet.
AccurateSheet::AccurateSheet(AdjustWork& work, AccurateSheetState& state,
                             MeasurementRecord& accurateMeasurement)
    : MeasurementSheet(work, accurateMeasurement,
                       Binding{kAccurateRows,
                               kModeAccurate,
                               kLessPointsMessage,
                               true,
                               {&state.accurateTargetMeasured, &state.accuratePrinterMeasured,
                                &state.accurateAdjustedMeasured},
                               {&work.accurateTargetCount, &work.accuratePrinterCount,
                                &work.accurateAdjustedCount},
                               &work.accuratePatchCount,
                               &state.accurateUseAdjusted,
                               &state.accurateSelectedCell}),
      state_(state) {}

void AccurateSheet::ResetOwnFields() {
    ResetAccurateParameters(&work_);
}

// Any number but the first two selects the adjusted rows; only the row is range-checked, by at()
// in the callers, which throws.
LabRows& AccurateSheet::Column(int32_t column) const {
    switch (column) {
        case kTargetColumn:
            return work_.accurateTargetLab;
        case kPrinterColumn:
            return work_.accuratePrinterLab;
        default:
            return work_.accurateAdjustedLab;
    }
}

std::array<float, 3> AccurateSheet::CellLab(int32_t column, int32_t row) const {
    return Column(column).at(static_cast<size_t>(row));
}

void AccurateSheet::StoreLab(int32_t column, int32_t row, const std::array<float, 3>& lab) {
    Column(column).at(static_cast<size_t>(row)) = lab;
}

// Copies the colours only: the source row keeps its values, and no flag or count changes here.
void AccurateSheet::MoveRow(int32_t from, int32_t to) {
    for (int32_t column = 0; column < kSheetColumns; ++column) {
        LabRows& rows = Column(column);
        rows.at(static_cast<size_t>(to)) = rows.at(static_cast<size_t>(from));
    }
}

void AccurateSheet::ClearRow(int32_t row) {
    for (int32_t column = 0; column < kSheetColumns; ++column) {
        Column(column).at(static_cast<size_t>(row)) = {};
    }
}

void AccurateSheet::MarkLoadedRows(SheetAction* /*action*/) {
    MarkAccurateRowsFromCounts(work_, &state_, kAccurateRows);
}

// Each column follows its own count, so Target may show more marked rows than Printer.
void MarkAccurateRowsFromCounts(const AdjustWork& work, AccurateSheetState* state,
                                int32_t rowLimit) {
    MarkRowsBelow(&state->accurateTargetMeasured, work.accurateTargetCount, rowLimit);
    MarkRowsBelow(&state->accuratePrinterMeasured, work.accuratePrinterCount, rowLimit);
    MarkRowsBelow(&state->accurateAdjustedMeasured, work.accurateAdjustedCount, rowLimit);
}

}  // namespace vellicor
