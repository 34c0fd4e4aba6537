#include "gui/SimulatorPanel.h"
#include "gui/ScreenFit.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMoveEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "colour/ColourConversions.h"
#include "gui/ColourPatch.h"
#include "instrument/SimulatedInstrument.h"

namespace vellicor {
namespace {

// A status the simulated library answers for a failed call; any non-zero status will do.
constexpr int32_t kSimulatedFailureStatus = 5;

struct FailChoice {
    const char* text;
    InstrumentCall call;
};

constexpr std::array<FailChoice, 4> kFailChoices{{
    {"Measurement", InstrumentCall::kMeasure},
    {"Black calibration", InstrumentCall::kCalibrateBlack},
    {"White calibration", InstrumentCall::kCalibrateWhite},
    {"Closing", InstrumentCall::kClose},
}};

QColor LabColour(double l, double a, double b) {
    float x = 0;
    float y = 0;
    float z = 0;
    LabToXyz(static_cast<float>(l), static_cast<float>(a), static_cast<float>(b), &x, &y, &z,
             kWhiteX, kWhiteY, kWhiteZ);
    const Rgb8 rgb = XyzToScreenColour(x, y, z);
    return {rgb.r, rgb.g, rgb.b};
}

}  // namespace

const std::array<SimulatorPreset, 12>& SimulatorPresets() {
    static const std::array<SimulatorPreset, 12> presets{{
        {"Paper white", 95.0f, 0.0f, -2.0f},
        {"Cyan solid", 55.0f, -37.0f, -50.0f},
        {"Magenta solid", 48.0f, 74.0f, -3.0f},
        {"Yellow solid", 89.0f, -5.0f, 93.0f},
        {"Black solid", 16.0f, 0.0f, 0.0f},
        {"Red (M+Y)", 47.0f, 68.0f, 48.0f},
        {"Green (C+Y)", 50.0f, -65.0f, 27.0f},
        {"Blue (C+M)", 24.0f, 22.0f, -46.0f},
        {"Mid grey", 50.0f, 0.0f, 0.0f},
        {"Light grey", 75.0f, 0.0f, 0.0f},
        {"Skin tone", 70.0f, 15.0f, 20.0f},
        {"Sky blue", 65.0f, -5.0f, -30.0f},
    }};
    return presets;
}

CSimulatorPanel::CSimulatorPanel(SimulatedInstrument* simulator, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      simulator_(simulator) {
    FitOnScreenWhenShown(this);
    setObjectName(QStringLiteral("simulatorPanel"));
    setWindowTitle(QString::fromLatin1(kSimulatorPanelTitle));

    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(
        QStringLiteral("No instrument is connected: this panel stands in for one."), this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* sampleBox = new QGroupBox(QStringLiteral("Colour under the instrument"), this);
    auto* sampleLayout = new QHBoxLayout(sampleBox);
    auto* fields = new QFormLayout;
    const std::array<const char*, 3> names{"simL", "simA", "simB"};
    const std::array<const char*, 3> labels{"L*", "a*", "b*"};
    for (size_t i = 0; i < lab_.size(); ++i) {
        auto* field = new QDoubleSpinBox(sampleBox);
        field->setObjectName(QString::fromLatin1(names[i]));
        field->setDecimals(2);
        field->setRange(i == 0 ? 0.0 : -128.0, i == 0 ? 100.0 : 127.0);
        fields->addRow(QString::fromLatin1(labels[i]), field);
        lab_[i] = field;
        connect(field, &QDoubleSpinBox::valueChanged, this, [this] { SampleChanged(); });
    }
    sampleLayout->addLayout(fields);
    swatch_ = new ColourPatch(sampleBox);
    swatch_->setObjectName(QStringLiteral("simSwatch"));
    swatch_->setMinimumSize(56, 56);
    sampleLayout->addWidget(swatch_);
    layout->addWidget(sampleBox);

    presets_ = new QListWidget(this);
    presets_->setObjectName(QStringLiteral("simPresets"));
    for (const SimulatorPreset& preset : SimulatorPresets()) {
        presets_->addItem(QString::fromLatin1(preset.name));
    }
    presets_->setMinimumHeight(120);
    // A preset applies when clicked or chosen with Enter; moving through the list (or Tab
    // landing on it) leaves the colour alone.
    connect(presets_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ChoosePreset(presets_->row(item)); });
    connect(presets_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { ChoosePreset(presets_->row(item)); });
    layout->addWidget(presets_);

    auto* press = new QPushButton(QStringLiteral("Press Measuring Button"), this);
    press->setObjectName(QStringLiteral("simPress"));
    press->setAutoDefault(false);
    connect(press, &QPushButton::clicked, this, &CSimulatorPanel::PressButton);
    layout->addWidget(press);

    auto* failRow = new QHBoxLayout;
    failCall_ = new QComboBox(this);
    failCall_->setObjectName(QStringLiteral("simFailCall"));
    for (const FailChoice& choice : kFailChoices) {
        failCall_->addItem(QString::fromLatin1(choice.text));
    }
    failButton_ = new QPushButton(QStringLiteral("Fail Next"), this);
    failButton_->setObjectName(QStringLiteral("simFail"));
    failButton_->setAutoDefault(false);
    failButton_->setCheckable(true);
    connect(failButton_, &QPushButton::clicked, this, &CSimulatorPanel::FailNextCall);
    failRow->addWidget(failCall_, 1);
    failRow->addWidget(failButton_);
    armedWatch_ = new QTimer(this);
    armedWatch_->setInterval(100);
    connect(armedWatch_, &QTimer::timeout, this, [this] {
        if (simulator_->CallCount(kFailChoices[static_cast<size_t>(armedCall_)].call) !=
            armedCount_) {
            ShowArmed(false);
        }
    });
    layout->addLayout(failRow);

    // Start from what the simulator holds (paper white unless a caller set otherwise).
    const SimulatedInstrument::Xyz xyz = simulator_->SampleXyz();
    float l = 0;
    float a = 0;
    float b = 0;
    XyzToLab(xyz[0], xyz[1], xyz[2], &l, &a, &b, kWhiteX, kWhiteY, kWhiteZ);
    settingFields_ = true;
    lab_[0]->setValue(l);
    lab_[1]->setValue(a);
    lab_[2]->setValue(b);
    settingFields_ = false;
    swatch_->SetColour(LabColour(l, a, b));
}

void CSimulatorPanel::ShowBeside(QWidget* dialog) {
    adjustSize();
    if (besideOf_ != dialog) {
        if (besideOf_ != nullptr) {
            besideOf_->removeEventFilter(this);
        }
        besideOf_ = dialog;
        dialog->installEventFilter(this);
    }
    placedByUser_ = false;
    PlaceBeside(dialog);
    show();
    // The frame's size is known once the panel is on the screen: placed again with it.
    PlaceBeside(dialog);
    placedByUser_ = false;
    raise();
}

void CSimulatorPanel::PlaceBeside(QWidget* dialog) {
    const QRect frame = dialog->frameGeometry();
    // The panel's own frame counts too: a window manager puts it around the place asked for.
    const QSize edges = frameGeometry().size() - size();
    const QPoint inside = pos() - frameGeometry().topLeft();
    QSize whole = size() + edges;
    QPoint place(frame.right() + 1 + 8, frame.top());
    // On a small (or strongly scaled) screen the panel goes to the left of the dialog, or,
    // where neither side has room, over it; it is never placed off the screen.
    const QScreen* screen = dialog->screen();
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        if (whole.width() > area.width() || whole.height() > area.height()) {
            resize(std::min(width(), area.width() - edges.width()),
                   std::min(height(), area.height() - edges.height()));
            whole = size() + edges;
        }
        if (place.x() + whole.width() > area.right() + 1) {
            place.setX(frame.left() - 8 - whole.width());
        }
        place.setX(std::clamp(place.x(), area.left(), area.right() + 1 - whole.width()));
        place.setY(std::clamp(place.y(), area.top(), area.bottom() + 1 - whole.height()));
    }
    placed_ = place + inside;
    placedEdges_ = edges;
    move(placed_);
}

void CSimulatorPanel::KeepAbove() {
    if (isVisible()) {
        raise();
    }
}

bool CSimulatorPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == besideOf_ && isVisible() && !placedByUser_ &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        PlaceBeside(besideOf_);
    }
    // Activating the dialog (by a click, the keyboard or the window list) raises it over the
    // panel under a window manager that keeps modal dialogs over their transients.
    if (watched == besideOf_ && event->type() == QEvent::WindowActivate) {
        KeepAbove();
    }
    return QWidget::eventFilter(watched, event);
}

bool CSimulatorPanel::FramedSincePlaced() {
    // The window manager frames the panel after it is shown: until then its frame was unknown
    // and the panel was placed without it, which can leave the frame's edge off the screen.
    if (!isVisible() || placedByUser_ || besideOf_ == nullptr ||
        frameGeometry().size() - size() == placedEdges_) {
        return false;
    }
    PlaceBeside(besideOf_);
    return true;
}

void CSimulatorPanel::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (FramedSincePlaced()) {
        return;
    }
    // A place the panel did not choose is the user's: it stays there.
    if (isVisible() && pos() != placed_) {
        placedByUser_ = true;
    }
}

void CSimulatorPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FramedSincePlaced();
}

void CSimulatorPanel::SetSampleLab(double l, double a, double b) {
    settingFields_ = true;
    lab_[0]->setValue(l);
    lab_[1]->setValue(a);
    lab_[2]->setValue(b);
    settingFields_ = false;
    SampleChanged();
}

void CSimulatorPanel::ChoosePreset(int index) {
    const auto& presets = SimulatorPresets();
    if (index < 0 || static_cast<size_t>(index) >= presets.size()) {
        return;
    }
    const SimulatorPreset& preset = presets[static_cast<size_t>(index)];
    SetSampleLab(preset.l, preset.a, preset.b);
}

void CSimulatorPanel::PressButton() {
    simulator_->PressButton();
    // The next key belongs to the measuring dialog again (Delete, Enter), not to this panel.
    if (QWidget* dialog = parentWidget()) {
        dialog->activateWindow();
        // Activating the dialog raises it: the panel goes back on top, or it would fall behind
        // the dialog at every press.
        KeepAbove();
    }
}

void CSimulatorPanel::ShowArmed(bool armed) {
    failButton_->setChecked(armed);
    failButton_->setText(armed ? QStringLiteral("Armed: %1").arg(failCall_->currentText())
                               : QStringLiteral("Fail Next"));
    failCall_->setEnabled(!armed);
    if (armed) {
        armedWatch_->start();
    } else {
        armedWatch_->stop();
    }
}

void CSimulatorPanel::FailNextCall() {
    const int index = failCall_->currentIndex();
    if (index < 0 || static_cast<size_t>(index) >= kFailChoices.size()) {
        return;
    }
    const InstrumentCall call = kFailChoices[static_cast<size_t>(index)].call;
    simulator_->FailNext(call, kSimulatedFailureStatus);
    armedCall_ = index;
    armedCount_ = simulator_->CallCount(call);
    ShowArmed(true);
}

void CSimulatorPanel::SampleChanged() {
    if (settingFields_) {
        return;
    }
    const double l = lab_[0]->value();
    const double a = lab_[1]->value();
    const double b = lab_[2]->value();
    simulator_->SetSampleLab(static_cast<float>(l), static_cast<float>(a), static_cast<float>(b));
    swatch_->SetColour(LabColour(l, a, b));
}

}  // namespace vellicor
