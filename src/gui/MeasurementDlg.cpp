#include "gui/MeasurementDlg.h"
#include "gui/ScreenFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include "colour/DeltaE.h"
#include "gui/CalibrateDlg.h"
#include "gui/ColourPatch.h"
#include "gui/DialogHeading.h"
#include "gui/DialogUnits.h"
#include "gui/ImportDlg.h"
#include "gui/OverrideCursor.h"
#include "gui/PromptFileDialogs.h"
#include "gui/SimulatorPanel.h"
#include "gui/ViewPrompts.h"
#include "instrument/InstrumentDriver.h"
#include "instrument/SimulatedInstrument.h"
#include "workflow/SystemTexts.h"

namespace vellicor {
namespace {

// How long the instrument is waited for before the progress box shows.
constexpr int kInstrumentProgressDelayMs = 300;

// The nearest shown window of `widget` and its parents: a box over it is centred on something
// the user sees.
QWidget* ShownOwner(QWidget* widget) {
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (w->isVisible()) {
            return w->window();
        }
    }
    return widget;
}

// While it lives, a wait for the instrument takes input once `taker` (a modal progress box,
// the only window input can then reach) is shown; before, only drawing goes on. The hook it
// replaced comes back after.
class InstrumentWaitWithInput {
  public:
    explicit InstrumentWaitWithInput(const QWidget* taker)
        : before_(SetInstrumentWaitHook([taker] {
              QCoreApplication::processEvents(
                  taker->isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
          })) {}
    ~InstrumentWaitWithInput() { SetInstrumentWaitHook(std::move(before_)); }
    InstrumentWaitWithInput(const InstrumentWaitWithInput&) = delete;
    InstrumentWaitWithInput& operator=(const InstrumentWaitWithInput&) = delete;

  private:
    std::function<void()> before_;
};

// The system's message, and below it the cause when there is one.
QString MessageText(const SheetAction& action) {
    QString text = QString::fromStdString(action.message);
    if (!action.detail.empty()) {
        text += QStringLiteral("\n\n") + QString::fromStdString(action.detail);
    }
    return text;
}

}  // namespace

CMeasurementDlg::CMeasurementDlg(ViewPrompts* prompts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      prompts_(prompts) {
    FitOnScreenWhenShown(this);
    setModal(true);
    timer_.setInterval(kPollIntervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] { Apply(sheet_->Tick()); });
    // Delete belongs to the grid wherever the focus is, even inside a text field.
    qApp->installEventFilter(this);
}

CMeasurementDlg::~CMeasurementDlg() {
    qApp->removeEventFilter(this);
}

void CMeasurementDlg::SetSheet(std::unique_ptr<MeasurementSheet> sheet) {
    sheet_ = std::move(sheet);
    patches_.assign(static_cast<size_t>(sheet_->CellCount()), nullptr);
    if (SimulatedInstrument* simulator = ActiveSimulator()) {
        panel_ = new CSimulatorPanel(simulator, this);
    }
}

void CMeasurementDlg::AddPatch(ColourPatch* patch, int32_t column, int32_t row) {
    const int32_t cell = sheet_->Cell(column, row);
    patches_.at(static_cast<size_t>(cell)) = patch;
    patch->OnClicked([this, column, row] { Apply(sheet_->Click(column, row)); });
}

void CMeasurementDlg::SetButtons(QPushButton* ok, QPushButton* cancel, QPushButton* loadFile,
                                 QPushButton* import, QPushButton* exportCgats,
                                 QPushButton* calibration, QCheckBox* useAdjusted) {
    useAdjusted_ = useAdjusted;
    connect(ok, &QPushButton::clicked, this, &CMeasurementDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CMeasurementDlg::reject);
    connect(loadFile, &QPushButton::clicked, this, [this] {
        PromptFileDialogs dialogs(prompts_, this);
        Apply(sheet_->LoadFile(&dialogs));
    });
    connect(import, &QPushButton::clicked, this, &CMeasurementDlg::RunImport);
    connect(exportCgats, &QPushButton::clicked, this, [this] {
        PromptFileDialogs dialogs(prompts_, this);
        const SheetAction action = sheet_->ExportCgats(&dialogs);
        if (action.message != kGenerateErrorMessage) {
            dialogs.SavesSucceeded();
        }
        Apply(action);
    });
    connect(calibration, &QPushButton::clicked, this,
            [this] { Apply(sheet_->BeginCalibration()); });
    // The box shows what the sheet decided, not what the click made of it.
    connect(useAdjusted, &QCheckBox::clicked, this, [this] { Apply(sheet_->ToggleUseAdjusted()); });
}

void CMeasurementDlg::AddSecondPassNote(const DialogUnits& du, int x, int y, int cx, int cy) {
    secondPassNote_ = new QLabel(QString::fromUtf8(kSecondPassOriginalNote), this);
    secondPassNote_->setObjectName(QStringLiteral("secondPassNote"));
    secondPassNote_->setWordWrap(true);
    secondPassNote_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    du.Place(secondPassNote_, x, y, cx, cy);
    secondPassNote_->setVisible(sheet_ && sheet_->UseAdjusted());
}

bool CMeasurementDlg::OpenInstrument() {
    ended_ = false;
    taken_ = false;
    SheetAction opened;
    {
        // A real instrument may take seconds to be found: a progress box with Cancel comes up
        // over the window meanwhile, and is the one thing that takes input while it is up.
        QProgressDialog progress(QStringLiteral("Looking for the measuring instrument..."),
                                 QStringLiteral("Cancel"), 0, 0, ShownOwner(this));
        progress.setObjectName(QStringLiteral("instrumentProgress"));
        progress.setWindowTitle(DialogTitle(QStringLiteral("Measuring Instrument")));
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setMinimumDuration(0);
        progress.setAutoReset(false);
        progress.setAutoClose(false);
        progress.reset();  // not shown until the wait proves long
        QTimer showLater;
        showLater.setSingleShot(true);
        showLater.setInterval(kInstrumentProgressDelayMs);
        connect(&showLater, &QTimer::timeout, &progress, [&progress] { progress.show(); });
        connect(&progress, &QProgressDialog::canceled, [] { CancelInstrumentWait(); });
        const InstrumentWaitWithInput waiting(&progress);
        const OverrideCursor wait(Qt::WaitCursor);
        showLater.start();
        opened = sheet_->Open();
        TakeInstrumentWaitCancel();  // a cancel that came too late for the wait is dropped
    }
    if (opened.end == SheetEnd::kCancel) {
        if (!opened.message.empty()) {
            // Not shown yet, the dialog cannot hold the box: it goes over the window it came from.
            prompts_->ShowError(ShownOwner(this), MessageText(opened));
        }
        ended_ = true;
        setResult(QDialog::Rejected);
        return false;
    }
    Apply(opened);
    return true;
}

void CMeasurementDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (panel_ != nullptr && !panel_->isVisible()) {
        panel_->ShowBeside(this);
    }
}

void CMeasurementDlg::hideEvent(QHideEvent* event) {
    timer_.stop();
    if (panel_ != nullptr) {
        panel_->hide();
    }
    QDialog::hideEvent(event);
}

int CMeasurementDlg::exec() {
    if (!OpenInstrument()) {
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

void CMeasurementDlg::accept() {
    PromptFileDialogs dialogs(prompts_, this);
    const SheetAction action = sheet_->Ok(&dialogs);
    if (action.message != kGenerateErrorMessage) {
        dialogs.SavesSucceeded();
    }
    Apply(action);
}

void CMeasurementDlg::reject() {
    if (ended_) {
        return;
    }
    if (HoldsTakenMeasurements()) {
        // No press is taken while the question is open.
        const bool polling = timer_.isActive();
        timer_.stop();
        const SaveChoice choice = prompts_->AskSaveChanges(
            this, QStringLiteral("The measurements taken have not been saved. Save them first?"));
        if (polling) {
            timer_.start();
        }
        if (choice == SaveChoice::kCancel) {
            return;
        }
        if (choice == SaveChoice::kSave) {
            // OK's own road: its checks, the data file, and the dialog ends when that worked.
            accept();
            return;
        }
    }
    SheetAction action;
    {
        const OverrideCursor wait(Qt::WaitCursor);
        action = sheet_->Cancel();
    }
    Apply(action);
}

bool CMeasurementDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !isVisible()) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (key->key() != Qt::Key_Delete || widget == nullptr || widget->window() != this) {
        return false;
    }
    Apply(sheet_->DeleteSelected());
    return true;
}

bool CMeasurementDlg::HoldsTakenMeasurements() const {
    if (!taken_) {
        return false;
    }
    for (int32_t cell = 0; cell < sheet_->CellCount(); ++cell) {
        if (sheet_->Measured(cell)) {
            return true;
        }
    }
    return false;
}

void CMeasurementDlg::Apply(const SheetAction& action) {
    if (action.measuredCell >= 0) {
        taken_ = true;
    }
    for (int32_t cell = 0; cell < sheet_->CellCount(); ++cell) {
        if (action.Repaints(cell) || cell == action.measuredCell) {
            RepaintCell(cell, action);
        }
    }
    if (useAdjusted_ != nullptr) {
        useAdjusted_->setChecked(sheet_->UseAdjusted());
    }
    if (secondPassNote_ != nullptr) {
        secondPassNote_->setVisible(sheet_->UseAdjusted());
    }
    if (action.refreshCmykFields) {
        RefreshCmykFields();
    }
    if (action.redrawFrames || action.repaintCells != 0) {
        RedrawFrames();
    }
    UpdateCellTips();
    if (action.timer == SheetTimer::kStart) {
        timer_.start();
    } else if (action.timer == SheetTimer::kStop) {
        timer_.stop();
    }
    if (!action.message.empty()) {
        prompts_->ShowError(this, MessageText(action));
        // Whatever was typed but not yet taken stays visible after the box.
        RefreshCmykFields();
    }
    if (action.runCalibration) {
        RunCalibration();
    }
    if (action.end != SheetEnd::kStay) {
        ended_ = true;
        timer_.stop();
        if (action.end == SheetEnd::kOk) {
            QDialog::accept();
        } else {
            QDialog::reject();
        }
    }
}

void CMeasurementDlg::RunCalibration() {
    CalibrationSequence* sequence = sheet_->Calibration();
    if (sequence != nullptr) {
        CCalibrateDlg dialog(sequence, prompts_, this);
        dialog.exec();
    }
    Apply(sheet_->EndCalibration());
}

void CMeasurementDlg::RunImport() {
    // The instrument's button waits while the files are chosen.
    const bool polling = timer_.isActive();
    timer_.stop();
    CImportDlg dialog(sheet_->Mode(), sheet_->Rows(), prompts_, this);
    const bool imported = dialog.exec() == QDialog::Accepted;
    if (polling) {
        timer_.start();
    }
    if (imported) {
        Apply(sheet_->ImportRows(dialog.Picker()));
    }
}

void CMeasurementDlg::RepaintCell(int32_t cell, const SheetAction& action) {
    ColourPatch* patch = patches_.at(static_cast<size_t>(cell));
    if (patch == nullptr) {
        return;
    }
    const Rgb8 colour =
        cell == action.measuredCell ? action.measuredColour : sheet_->CellColour(cell);
    patch->SetColour(QColor(colour.r, colour.g, colour.b));
}

void CMeasurementDlg::UpdateCellTips() {
    const int32_t rows = sheet_->Rows();
    for (int32_t cell = 0; cell < sheet_->CellCount(); ++cell) {
        ColourPatch* patch = patches_.at(static_cast<size_t>(cell));
        if (patch == nullptr) {
            continue;
        }
        const auto lab = sheet_->MeasuredLab(cell);
        if (!lab) {
            patch->setToolTip(QString());
            continue;
        }
        QString tip = QStringLiteral("L* %1  a* %2  b* %3")
                          .arg((*lab)[0], 0, 'f', 2)
                          .arg((*lab)[1], 0, 'f', 2)
                          .arg((*lab)[2], 0, 'f', 2);
        const int32_t row = cell % rows;
        const auto target = sheet_->MeasuredLab(sheet_->Cell(kTargetColumn, row));
        const auto printer = sheet_->MeasuredLab(sheet_->Cell(kPrinterColumn, row));
        if (target && printer) {
            const double difference = DeltaE2000({(*target)[0], (*target)[1], (*target)[2]},
                                                 {(*printer)[0], (*printer)[1], (*printer)[2]});
            tip += QStringLiteral("\nTarget - Printer: delta E00 %1").arg(difference, 0, 'f', 2);
        }
        patch->setToolTip(tip);
    }
}

void CMeasurementDlg::RedrawFrames() {
    const int32_t selected = sheet_->SelectedCell();
    for (size_t cell = 0; cell < patches_.size(); ++cell) {
        if (patches_[cell] != nullptr) {
            patches_[cell]->SetSelected(static_cast<int32_t>(cell) == selected);
        }
    }
}

}  // namespace vellicor
