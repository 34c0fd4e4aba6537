#pragma once
// The accurate-mode measuring dialog's logic: up to three patches, each measured as Target,
// Printer and optionally Printer(Adjusted).

#include "measure/MeasurementSheet.h"

namespace vellicor {

class AccurateSheet final : public MeasurementSheet {
  public:
    AccurateSheet(AdjustWork& work, AccurateSheetState& state,
                  MeasurementRecord& accurateMeasurement);

    const AccurateSheetState& State() const { return state_; }

  private:
    void ResetOwnFields() override;
    std::array<float, 3> CellLab(int32_t column, int32_t row) const override;
    void StoreLab(int32_t column, int32_t row, const std::array<float, 3>& lab) override;
    void MoveRow(int32_t from, int32_t to) override;
    void ClearRow(int32_t row) override;
    void MarkLoadedRows(SheetAction* action) override;

    LabRows& Column(int32_t column) const;

    AccurateSheetState& state_;
};

// Marks the cells a loaded file filled: rows below each column's count, up to rowLimit (the
// dialog shows three rows; the command line marks every row the record holds).
void MarkAccurateRowsFromCounts(const AdjustWork& work, AccurateSheetState* state,
                                int32_t rowLimit);

}  // namespace vellicor
