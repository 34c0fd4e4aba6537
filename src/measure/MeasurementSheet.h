#pragma once
// What both measuring dialogs share: a grid of Target, Printer and Printer(Adjusted) cells
// over the dialog's rows, filled by the instrument's button or from a data file, checked and
// saved on OK. The accurate and spot-colour sheets add their own rows' details.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "instrument/CalibrationSequence.h"
#include "instrument/MeasurementRecord.h"
#include "measure/MeasurementFile.h"
#include "measure/PatchPicker.h"
#include "measure/SheetInteraction.h"
#include "work/AdjustWork.h"
#include "work/SheetState.h"

namespace vellicor {

// Columns of the grid; a cell is column x rows + row.
inline constexpr int32_t kTargetColumn = 0;
inline constexpr int32_t kPrinterColumn = 1;
inline constexpr int32_t kAdjustedColumn = 2;
inline constexpr int32_t kSheetColumns = 3;

inline constexpr Rgb8 kUnmeasuredColour{255, 255, 255};
inline constexpr Rgb8 kUnusedColumnColour{191, 191, 191};

// The files Export writes for the name chosen, one per column name, in order: the name's
// stem (without ".ti3", and without a column's name a file of an earlier export carries)
// followed by " " and the column's name.
std::vector<std::string> ExportPaths(const std::string& chosen,
                                     const std::vector<std::string>& columns);

// Sets the flags of rows 0 .. count - 1, up to rowLimit, and clears the others: how a
// loaded file's counts become cells.
void MarkRowsBelow(std::array<int32_t, kSheetRows>* flags, int32_t count, int32_t rowLimit);

class MeasurementSheet {
  public:
    virtual ~MeasurementSheet() = default;
    MeasurementSheet(const MeasurementSheet&) = delete;
    MeasurementSheet& operator=(const MeasurementSheet&) = delete;

    int32_t Rows() const { return rows_; }
    int32_t Mode() const { return binding_.mode; }
    int32_t CellCount() const { return kSheetColumns * rows_; }
    int32_t Cell(int32_t column, int32_t row) const { return column * rows_ + row; }

    // The dialog opens: fresh flags and counts, then the instrument. On failure the action
    // carries the device error and ends the dialog as cancelled.
    SheetAction Open();
    // One tick of the polling timer: a press of the measuring button measures into the
    // selected cell and moves the selection on. An instrument that asks for a calibration
    // starts the calibration as the Calibration button does.
    SheetAction Tick();
    // A click on a patch, mapped to its cell by the view. The third column only answers while
    // it is in use.
    SheetAction Click(int32_t column, int32_t row);
    // The Delete key: clears the selected cell and steps back.
    SheetAction DeleteSelected();
    // The "Printer(Adjusted)" check box.
    SheetAction ToggleUseAdjusted();
    SheetAction LoadFile(FileDialogs* dialogs);
    // "Import...": the pairs chosen in the picker fill the grid from the first row, as if they
    // had been measured; with an adjusted file the third column too.
    SheetAction ImportRows(const PatchPicker& picker);
    SheetAction Ok(FileDialogs* dialogs);
    // "Export...": the rows OK would save, as CGATS (.ti3) files other programs read: one file
    // each for Target, Printer and, while in use, Printer(Adjusted), named from the one name
    // asked for ("Vellicor.ti3" gives "Vellicor Target.ti3" ...). Files that exist are replaced
    // only after one confirmation for all. The same checks as OK.
    SheetAction ExportCgats(FileDialogs* dialogs);
    SheetAction Cancel();
    // "Calibration": polling stops and the view runs the calibration dialog over
    // Calibration(); when that dialog has closed, EndCalibration discards the presses made
    // meanwhile and polling starts again.
    SheetAction BeginCalibration();
    SheetAction EndCalibration();
    CalibrationSequence* Calibration() { return calibration_ ? &*calibration_ : nullptr; }

    int32_t SelectedCell() const { return *selectedCell_; }
    bool UseAdjusted() const { return *useAdjusted_ != 0; }
    bool Measured(int32_t cell) const;
    // L*, a*, b* of a measured cell in a column in use; nothing for any other cell.
    std::optional<std::array<float, 3>> MeasuredLab(int32_t cell) const;
    Rgb8 CellColour(int32_t cell) const;
    MeasurementRecord& Measurement() { return measurement_; }
    // Why the last Load File, Export or OK could not read or write the file.
    const MeasurementFileReport& LastLoadReport() const { return loadReport_; }
    const std::string& LastWriteProblem() const { return writeProblem_.reason; }

  protected:
    // Where a sheet keeps its state: the two dialogs name their fields differently.
    struct Binding {
        int32_t rows = 0;
        int32_t mode = 0;
        const char* lessMessage = "";
        bool ownsLabRev = false;  // which file section is written from the screen
        std::array<std::array<int32_t, kSheetRows>*, kSheetColumns> measured{};
        std::array<int32_t*, kSheetColumns> counts{};
        int32_t* completeCount = nullptr;
        int32_t* useAdjusted = nullptr;
        int32_t* selectedCell = nullptr;
    };

    MeasurementSheet(AdjustWork& work, MeasurementRecord& measurement, const Binding& binding);

    // What only one of the dialogs resets when it opens.
    virtual void ResetOwnFields() = 0;
    virtual std::array<float, 3> CellLab(int32_t column, int32_t row) const = 0;
    virtual void StoreLab(int32_t column, int32_t row, const std::array<float, 3>& lab) = 0;
    // Moves a row's values (and whatever else belongs to the row) to another row; clears one.
    virtual void MoveRow(int32_t from, int32_t to) = 0;
    virtual void ClearRow(int32_t row) = 0;
    // A file was loaded: mark the cells it filled.
    virtual void MarkLoadedRows(SheetAction* action) = 0;

    // Rows with input fields (spot colours) override these.
    virtual void ClearRowExtras() {}
    virtual void AfterFailedLoad() {}
    virtual void BeforeOkChecks() {}
    virtual bool FieldsFilled(int32_t /*row*/) const { return true; }
    virtual bool FieldsEmpty(int32_t /*row*/) const { return true; }
    // A complete row at OK: an empty answer accepts it, else the message refuses it.
    virtual std::string AcceptCompleteRow(int32_t /*row*/) { return {}; }
    virtual void AfterSaveCancelled(SheetAction* /*action*/) {}

    AdjustWork& work_;

  private:
    int32_t& Flag(int32_t column, int32_t row) const {
        return (*binding_.measured.at(static_cast<size_t>(column))).at(static_cast<size_t>(row));
    }
    bool CellInGrid(int32_t cell) const { return cell >= 0 && cell < CellCount(); }
    void RepaintColumn(SheetAction* action, int32_t column) const;
    // The rows OK keeps, after its checks; false with the refusal in the action.
    bool CompleteRows(SheetAction* action, std::vector<int32_t>* complete);
    void RepaintAll(SheetAction* action) const;
    // Complete rows go first, in their order, with their flags; the counts then say exactly
    // how many rows each column holds, for every later writer and for the corrections.
    void MoveCompleteRowsToFront(const std::vector<int32_t>& complete);

    MeasurementRecord& measurement_;
    Binding binding_;
    int32_t rows_;
    int32_t* selectedCell_;
    int32_t* useAdjusted_;
    std::optional<CalibrationSequence> calibration_;
    bool calibrationOffered_ = false;
    MeasurementFileReport loadReport_;
    Failure writeProblem_;
};

}  // namespace vellicor
