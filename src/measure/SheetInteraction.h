#pragma once
// How the measuring sheets talk with their views. Every handler returns a SheetAction that
// says what the view must do (repaint, show a message, end the dialog, run the timer); file
// dialogs are asked through FileDialogs, which the window, the command line and the tests
// answer each in their own way.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "colour/ColourConversions.h"

namespace vellicor {

// The messages a sheet hands its view; the faces show the read error and a few others too.
inline constexpr char kReadErrorMessage[] = "Error: Can not read the file. Please check the file.";
inline constexpr char kGenerateErrorMessage[] = "Error: Can not generate the file.";
inline constexpr char kLessPointsMessage[] = "Error: Less measurement points.";
inline constexpr char kLessDataMessage[] = "Error: Less measurement data.";
inline constexpr char kImproperValueMessage[] = "Error: Improper value.";

enum class SheetEnd { kStay, kOk, kCancel };
enum class SheetTimer { kKeep, kStart, kStop };

struct SheetAction {
    uint32_t repaintCells = 0;  // bit c: repaint cell c with the sheet's CellColour(c)
    int32_t measuredCell = -1;  // the cell just measured, painted from the reading itself
    Rgb8 measuredColour;
    bool redrawFrames = false;       // selection frames
    bool refreshCmykFields = false;  // spot colours: show the CMYK texts again
    bool runCalibration = false;     // run the calibration dialog over the sheet's Calibration()
    std::string message;             // an error box when not empty, shown before ending
    std::string detail;              // the cause, shown below the message when not empty
    SheetTimer timer = SheetTimer::kKeep;
    SheetEnd end = SheetEnd::kStay;

    bool Repaints(int32_t cell) const {
        return cell >= 0 && cell < 32 && (repaintCells & (1u << cell)) != 0;
    }
    void RepaintCell(int32_t cell) {
        if (cell >= 0 && cell < 32) {
            repaintCells |= 1u << cell;
        }
    }
};

// Flags of the file dialogs, with their classic values.
inline constexpr uint32_t kFileDialogOverwritePrompt = 0x2;
inline constexpr uint32_t kFileDialogHideReadOnly = 0x4;

struct FileDialogRequest {
    bool save = false;
    std::string initialName;
    std::string defaultExtension;
    std::string filter;  // "description|pattern|...||"
    uint32_t flags = 0;
};

inline FileDialogRequest MeasurementFileOpenRequest() {
    return {false, "*.txt", "txt", "*.txt|*.txt||",
            kFileDialogHideReadOnly | kFileDialogOverwritePrompt};
}

inline FileDialogRequest MeasurementFileSaveRequest() {
    return {true, "VellicorData.txt", "txt", "*.txt|*.txt||",
            kFileDialogHideReadOnly | kFileDialogOverwritePrompt};
}

// A target, printer or adjusted-printer file of another program, for "Import...".
inline FileDialogRequest MeasurementImportOpenRequest() {
    return {false, "", "ti3", "Measurements|*.ti3 *.txt *.it8 *.cgats *.cie|All files|*||",
            kFileDialogHideReadOnly};
}

class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> ChoosePath(const FileDialogRequest& request) = 0;
    // Asked once before files that exist now are replaced by several written together: true
    // replaces them all. Whoever cannot ask keeps them.
    virtual bool ConfirmReplace(const std::vector<std::string>& /*paths*/) { return false; }
};

}  // namespace vellicor
