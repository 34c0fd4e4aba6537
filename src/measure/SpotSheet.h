#pragma once
// The spot-colour measuring dialog's logic: up to ten spot colours, each with its typed C, M,
// Y, K percentages and the Target, Printer and optional Printer(Adjusted) measurements.

#include <array>
#include <string>

#include "measure/MeasurementSheet.h"

namespace vellicor {

inline constexpr int32_t kCmykChannels = 4;

class SpotSheet final : public MeasurementSheet {
  public:
    SpotSheet(AdjustWork& work, SpotSheetState& state, MeasurementRecord& spotMeasurement);

    // The CMYK fields as typed. The text stays as typed until OK, Load File or Cancel decides
    // what the row holds; the view shows CmykText whenever it refreshes the fields.
    void SetCmykText(int32_t row, int32_t channel, std::string text);
    const std::string& CmykText(int32_t row, int32_t channel) const;

    const SpotSheetState& State() const { return state_; }

  private:
    void ResetOwnFields() override;
    std::array<float, 3> CellLab(int32_t column, int32_t row) const override;
    void StoreLab(int32_t column, int32_t row, const std::array<float, 3>& lab) override;
    void MoveRow(int32_t from, int32_t to) override;
    void ClearRow(int32_t row) override;
    void MarkLoadedRows(SheetAction* action) override;
    void ClearRowExtras() override;
    void AfterFailedLoad() override;
    void BeforeOkChecks() override;
    bool FieldsFilled(int32_t row) const override;
    bool FieldsEmpty(int32_t row) const override;
    std::string AcceptCompleteRow(int32_t row) override;
    void AfterSaveCancelled(SheetAction* action) override;

    std::array<double, 3>& EntryLab(int32_t column, int32_t row) const;
    void ClearTexts();

    SpotSheetState& state_;
    std::array<std::array<std::string, kCmykChannels>, kSpotRows> cmykText_{};
};

// Marks the cells and CMYK rows a loaded file filled: rows below each count, up to rowLimit
// (the dialog shows ten rows; the command line marks every row the record holds).
void MarkSpotRowsFromCounts(const AdjustWork& work, SpotSheetState* state, int32_t rowLimit);

}  // namespace vellicor
