#pragma once
// A small window beside a measuring dialog while the simulated instrument is in use: the
// user sets the colour under the instrument, presses its button, or makes its next call fail.
// The dialog's own polling then measures, exactly as it would with a real instrument.

#include <QWidget>

#include <array>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace vellicor {

class ColourPatch;
class SimulatedInstrument;

inline constexpr char kSimulatorPanelTitle[] = "Simulated Instrument (no hardware)";

struct SimulatorPreset {
    const char* name;
    float l;
    float a;
    float b;
};

// Colours a printer's test sheet typically holds: paper, solids and a few mid-tones.
const std::array<SimulatorPreset, 12>& SimulatorPresets();

class CSimulatorPanel : public QWidget {
    Q_OBJECT

  public:
    CSimulatorPanel(SimulatedInstrument* simulator, QWidget* parent);

    // Shows the panel to the right of `dialog` (or to its left), wholly on the screen, frame and
    // all. Where the screen has no room beside the dialog, the panel becomes a strip of two rows
    // under the dialog (or over it), and at the first showing the dialog moves as far as the two
    // need to fit together. The panel follows the dialog when the dialog moves, until the user
    // places the panel elsewhere, and stays above it.
    void ShowBeside(QWidget* dialog);
    // Raises the shown panel over its dialog again, after the dialog was raised over it.
    void KeepAbove();
    // Whether the panel is the strip of two rows, for a screen without room beside the dialog.
    bool IsStrip() const { return strip_; }
    // The colour under the instrument, as the panel's fields give it.
    void SetSampleLab(double l, double a, double b);
    void ChoosePreset(int index);
    void PressButton();
    // The next call of the chosen kind fails with a device status.
    void FailNextCall();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    // Lays the same controls out as a column beside the dialog or as a strip under it.
    void Arrange(bool strip);
    // The column where the screen has room for it beside the dialog, else the strip.
    void ChooseForm(QWidget* dialog);
    void ShowNow(QWidget* dialog);
    // Puts the panel beside (or under) `dialog`; `moveDialog` lets the dialog make room.
    void PlaceBeside(QWidget* dialog, bool moveDialog = false);
    // Places the panel again when its frame changed since it was placed; true if it did.
    bool FramedSincePlaced();
    // Asks for the dialog's activation, which gives it the keys, and stays above it.
    void HandKeysBack();
    void SampleChanged();
    // Shows on the Fail Next button whether a failure waits for its call.
    void ShowArmed(bool armed);

    SimulatedInstrument* simulator_;
    std::array<QDoubleSpinBox*, 3> lab_{};
    std::array<QLabel*, 3> labLabels_{};
    ColourPatch* swatch_ = nullptr;
    QLabel* note_ = nullptr;
    QGroupBox* sampleBox_ = nullptr;
    QListWidget* presets_ = nullptr;
    QComboBox* presetChoice_ = nullptr;  // the strip's stand-in for the list
    QPushButton* press_ = nullptr;
    QComboBox* failCall_ = nullptr;
    QPushButton* failButton_ = nullptr;
    // While a failure is armed: the call it waits for, and how often that call had been made.
    QTimer* armedWatch_ = nullptr;
    int armedCall_ = -1;
    int32_t armedCount_ = 0;
    bool settingFields_ = false;
    QWidget* besideOf_ = nullptr;  // the dialog the panel follows
    QPoint placed_;                // where the panel last put itself
    QSize placedEdges_;            // the frame's extra size that placement counted
    bool placedByUser_ = false;
    bool strip_ = false;
    bool placing_ = false;  // the moves and sizes under way are the panel's own
    QSize dialogEdges_;     // the dialog's frame's extra size when last seen
};

}  // namespace vellicor
