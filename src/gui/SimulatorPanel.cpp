#include "gui/SimulatorPanel.h"
#include "gui/ScreenFit.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMoveEvent>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "colour/ColourConversions.h"
#include "gui/ColourPatch.h"
#include "instrument/SimulatedInstrument.h"

namespace vellicor {
namespace {

// The space between the dialog's frame and the panel's.
constexpr int kPanelGap = 8;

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

// Asks an X11 window manager to activate `window`; false where there is none to ask. (Below:
// Xlib's macros would clash with Qt's names in the code between.)
bool AskWindowManagerToActivate(QWindow* window);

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

    note_ = new QLabel(QStringLiteral("No instrument is connected: this panel stands in for one."),
                       this);
    note_->setWordWrap(true);

    sampleBox_ = new QGroupBox(QStringLiteral("Colour under the instrument"), this);
    const std::array<const char*, 3> names{"simL", "simA", "simB"};
    const std::array<const char*, 3> labels{"L*", "a*", "b*"};
    for (size_t i = 0; i < lab_.size(); ++i) {
        auto* field = new QDoubleSpinBox(sampleBox_);
        field->setObjectName(QString::fromLatin1(names[i]));
        field->setDecimals(2);
        field->setRange(i == 0 ? 0.0 : -128.0, i == 0 ? 100.0 : 127.0);
        labLabels_[i] = new QLabel(QString::fromLatin1(labels[i]), sampleBox_);
        labLabels_[i]->setBuddy(field);
        lab_[i] = field;
        connect(field, &QDoubleSpinBox::valueChanged, this, [this] { SampleChanged(); });
    }
    swatch_ = new ColourPatch(sampleBox_);
    swatch_->setObjectName(QStringLiteral("simSwatch"));

    presets_ = new QListWidget(this);
    presets_->setObjectName(QStringLiteral("simPresets"));
    presetChoice_ = new QComboBox(this);
    presetChoice_->setObjectName(QStringLiteral("simPresetChoice"));
    presetChoice_->setPlaceholderText(QStringLiteral("Preset colour"));
    for (const SimulatorPreset& preset : SimulatorPresets()) {
        presets_->addItem(QString::fromLatin1(preset.name));
        presetChoice_->addItem(QString::fromLatin1(preset.name));
    }
    presetChoice_->setCurrentIndex(-1);
    presets_->setMinimumHeight(120);
    // A preset applies when clicked or chosen with Enter; moving through the list (or Tab
    // landing on it) leaves the colour alone.
    connect(presets_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ChoosePreset(presets_->row(item)); });
    connect(presets_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { ChoosePreset(presets_->row(item)); });
    connect(presetChoice_, &QComboBox::activated, this, [this](int index) { ChoosePreset(index); });

    press_ = new QPushButton(QStringLiteral("Press Measuring Button"), this);
    press_->setObjectName(QStringLiteral("simPress"));
    press_->setAutoDefault(false);
    connect(press_, &QPushButton::clicked, this, &CSimulatorPanel::PressButton);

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
    armedWatch_ = new QTimer(this);
    armedWatch_->setInterval(100);
    connect(armedWatch_, &QTimer::timeout, this, [this] {
        if (simulator_->CallCount(kFailChoices[static_cast<size_t>(armedCall_)].call) !=
            armedCount_) {
            ShowArmed(false);
        }
    });
    Arrange(false);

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

void CSimulatorPanel::Arrange(bool strip) {
    strip_ = strip;
    // The controls stay (and keep their values and focus order); only their layout changes.
    delete layout();
    delete sampleBox_->layout();
    auto* whole = new QVBoxLayout;
    auto* failRow = new QHBoxLayout;
    if (!strip) {
        auto* sampleLayout = new QHBoxLayout(sampleBox_);
        auto* fields = new QGridLayout;
        for (size_t i = 0; i < lab_.size(); ++i) {
            fields->addWidget(labLabels_[i], static_cast<int>(i), 0);
            fields->addWidget(lab_[i], static_cast<int>(i), 1);
        }
        sampleLayout->addLayout(fields);
        sampleLayout->addWidget(swatch_);
        swatch_->setMinimumSize(56, 56);
        whole->addWidget(note_);
        whole->addWidget(sampleBox_);
        whole->addWidget(presets_);
        whole->addWidget(press_);
        failRow->addWidget(failCall_, 1);
        failRow->addWidget(failButton_);
        whole->addLayout(failRow);
    } else {
        // Two rows, as low as the controls allow: the window's title says what the note did.
        whole->setContentsMargins(4, 4, 4, 4);
        whole->setSpacing(4);
        auto* sampleRow = new QHBoxLayout;
        sampleRow->addWidget(presetChoice_);
        for (size_t i = 0; i < lab_.size(); ++i) {
            sampleRow->addWidget(labLabels_[i]);
            sampleRow->addWidget(lab_[i]);
        }
        sampleRow->addWidget(swatch_, 1);
        swatch_->setMinimumSize(24, 16);
        whole->addLayout(sampleRow);
        failRow->addWidget(press_, 1);
        failRow->addWidget(failCall_);
        failRow->addWidget(failButton_);
        whole->addLayout(failRow);
    }
    setLayout(whole);
    // Moved between parents, the controls must be shown again; the other form's are hidden.
    for (QWidget* widget : {static_cast<QWidget*>(swatch_), static_cast<QWidget*>(press_),
                            static_cast<QWidget*>(failCall_), static_cast<QWidget*>(failButton_)}) {
        widget->show();
    }
    for (size_t i = 0; i < lab_.size(); ++i) {
        labLabels_[i]->show();
        lab_[i]->show();
    }
    note_->setVisible(!strip);
    sampleBox_->setVisible(!strip);
    presets_->setVisible(!strip);
    presetChoice_->setVisible(strip);
}

void CSimulatorPanel::ChooseForm(QWidget* dialog) {
    const QScreen* screen = dialog->screen();
    if (strip_) {
        Arrange(false);
    }
    adjustSize();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize whole = frameGeometry().size();
    const QSize dialogSize = dialog->frameGeometry().size();
    if (dialogSize.width() + kPanelGap + whole.width() > area.width() ||
        whole.height() > area.height()) {
        Arrange(true);
        adjustSize();
    }
}

void CSimulatorPanel::ShowBeside(QWidget* dialog) {
    besideOf_ = dialog;
    placedByUser_ = false;
    const QWindow* window = dialog->windowHandle();
    if (window != nullptr && window->isExposed()) {
        ShowNow(dialog);
        return;
    }
    // Not on the screen yet (called as the dialog is being shown): the panel comes once it is.
    // Shown before, the panel would reach the window manager ahead of the dialog it is
    // transient for, which then stacks it as a window of its own, under the dialog.
    QMetaObject::invokeMethod(
        this,
        [this, shown = QPointer<QWidget>(dialog)] {
            if (shown != nullptr && besideOf_ == shown && shown->isVisible() && !isVisible()) {
                ShowNow(shown);
            }
        },
        Qt::QueuedConnection);
}

void CSimulatorPanel::ShowNow(QWidget* dialog) {
    // While shown, the panel watches its dialog's moves, activation and presses.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
    dialogEdges_ = dialog->frameGeometry().size() - dialog->size();
    placedByUser_ = false;
    {
        const QScopedValueRollback<bool> placing(placing_, true);
        ChooseForm(dialog);
        PlaceBeside(dialog, true);
    }
    show();
    {
        // The frame's size is known once the panel is on the screen: placed again with it.
        const QScopedValueRollback<bool> placing(placing_, true);
        PlaceBeside(dialog, true);
    }
    placedByUser_ = false;
    raise();
}

void CSimulatorPanel::PlaceBeside(QWidget* dialog, bool moveDialog) {
    const QScopedValueRollback<bool> placing(placing_, true);
    QRect frame = dialog->frameGeometry();
    // The panel's own frame counts too: a window manager puts it around the place asked for.
    const QSize edges = frameGeometry().size() - size();
    const QPoint inside = pos() - frameGeometry().topLeft();
    QSize whole = size() + edges;
    QPoint place(frame.right() + 1 + kPanelGap, frame.top());
    // Where the dialog leaves no room, it moves (at the first showing only) as far as the two
    // need; otherwise the panel goes where there is room, and is never placed off the screen.
    const QScreen* screen = dialog->screen();
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        if (whole.width() > area.width() || whole.height() > area.height()) {
            resize(std::min(width(), area.width() - edges.width()),
                   std::min(height(), area.height() - edges.height()));
            whole = size() + edges;
        }
        const auto moveDialogBy = [&](QPoint by) {
            dialog->move(dialog->pos() + by);
            frame.translate(by);
        };
        if (!strip_) {
            const int right = frame.right() + 1 + kPanelGap;
            const int left = frame.left() - kPanelGap - whole.width();
            if (right + whole.width() <= area.right() + 1) {
                place.setX(right);
            } else if (left >= area.left()) {
                place.setX(left);
            } else if (moveDialog && frame.width() + kPanelGap + whole.width() <= area.width()) {
                moveDialogBy(
                    QPoint(area.right() + 1 - whole.width() - kPanelGap - frame.right() - 1, 0));
                place.setX(frame.right() + 1 + kPanelGap);
            }
            place.setY(frame.top());
        } else {
            const int below = frame.bottom() + 1 + kPanelGap;
            const int above = frame.top() - kPanelGap - whole.height();
            place.setX(frame.left());
            if (below + whole.height() <= area.bottom() + 1) {
                place.setY(below);
            } else if (above >= area.top()) {
                place.setY(above);
            } else if (moveDialog && frame.height() + kPanelGap + whole.height() <= area.height()) {
                moveDialogBy(
                    QPoint(0, area.bottom() + 1 - whole.height() - kPanelGap - frame.bottom() - 1));
                place.setY(frame.bottom() + 1 + kPanelGap);
            } else {
                place.setY(below);
            }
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
    if (besideOf_ == nullptr || !isVisible()) {
        return QWidget::eventFilter(watched, event);
    }
    if (watched == besideOf_ && !placedByUser_ && !placing_ &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        // A change of the dialog's frame is the window manager framing it, not the user
        // moving it: the dialog may still make room then.
        const QSize edges = besideOf_->frameGeometry().size() - besideOf_->size();
        const bool framed = edges != dialogEdges_;
        dialogEdges_ = edges;
        PlaceBeside(besideOf_, framed);
    }
    // A window manager raises the dialog at a press on it, or when it is activated (by a click,
    // the keyboard or the window list), and one that keeps a modal dialog over its own
    // transients (Openbox) puts it over the panel: the panel comes up again, or it would fall
    // behind at every click on a patch.
    if ((watched == besideOf_ && event->type() == QEvent::WindowActivate) ||
        (watched == besideOf_->windowHandle() && event->type() == QEvent::MouseButtonPress)) {
        KeepAbove();
    }
    return QWidget::eventFilter(watched, event);
}

bool CSimulatorPanel::FramedSincePlaced() {
    // The window manager frames the panel after it is shown: until then its frame was unknown
    // and the panel was placed without it, which can leave the frame's edge off the screen.
    if (!isVisible() || placing_ || placedByUser_ || besideOf_ == nullptr ||
        frameGeometry().size() - size() == placedEdges_) {
        return false;
    }
    const QScopedValueRollback<bool> placing(placing_, true);
    ChooseForm(besideOf_);
    PlaceBeside(besideOf_, true);
    return true;
}

void CSimulatorPanel::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (FramedSincePlaced()) {
        return;
    }
    // A place the panel did not choose is the user's: it stays there.
    if (isVisible() && !placing_ && pos() != placed_) {
        placedByUser_ = true;
    }
}

void CSimulatorPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FramedSincePlaced();
}

void CSimulatorPanel::hideEvent(QHideEvent* event) {
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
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
    presetChoice_->setCurrentIndex(index);
}

void CSimulatorPanel::PressButton() {
    simulator_->PressButton();
    // The next key belongs to the measuring dialog again (Delete, Enter), not to this panel.
    HandKeysBack();
}

void CSimulatorPanel::HandKeysBack() {
    if (QWidget* dialog = parentWidget()) {
        if (QWindow* window = dialog->window()->windowHandle();
            window != nullptr && !AskWindowManagerToActivate(window)) {
            window->requestActivate();
        }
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
    // A colour of the user's own is no preset: the strip's choice says so again.
    presetChoice_->setCurrentIndex(-1);
}

}  // namespace vellicor

// Last in the file: Xlib's macros (KeyPress, None, Bool, Status) would clash with Qt's names.
#if QT_CONFIG(xcb)
#include <X11/Xlib.h>
#include <dlfcn.h>
#endif

namespace vellicor {
namespace {

// Asks an X11 window manager to activate `window` (EWMH's _NET_ACTIVE_WINDOW, as a direct
// user action); false where there is none to ask. Qt would set the X input focus itself while
// a window transient for `window` has it, which the window manager then undoes as it handles
// the activation the same click asked for the panel; asked of the window manager, the two
// requests are handled in the order they were made. Xlib is already loaded by Qt's X11
// platform: it is looked up, not linked, so other platforms never need it.
bool AskWindowManagerToActivate(QWindow* window) {
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    void* xlib = display != nullptr ? dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD) : nullptr;
    if (xlib == nullptr) {
        return false;
    }
    using InternAtom = Atom (*)(Display*, const char*, int);
    using SendEvent = int (*)(Display*, Window, int, long, XEvent*);
    using Flush = int (*)(Display*);
    using RootWindowOf = Window (*)(Display*, int);
    using DefaultScreenOf = int (*)(Display*);
    const auto internAtom = reinterpret_cast<InternAtom>(dlsym(xlib, "XInternAtom"));
    const auto sendEvent = reinterpret_cast<SendEvent>(dlsym(xlib, "XSendEvent"));
    const auto flush = reinterpret_cast<Flush>(dlsym(xlib, "XFlush"));
    const auto rootWindow = reinterpret_cast<RootWindowOf>(dlsym(xlib, "XRootWindow"));
    const auto defaultScreen = reinterpret_cast<DefaultScreenOf>(dlsym(xlib, "XDefaultScreen"));
    bool sent = false;
    if (internAtom != nullptr && sendEvent != nullptr && flush != nullptr &&
        rootWindow != nullptr && defaultScreen != nullptr) {
        const Window root = rootWindow(display, defaultScreen(display));
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = static_cast<Window>(window->winId());
        event.xclient.message_type = internAtom(display, "_NET_ACTIVE_WINDOW", 0);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;  // on behalf of the user, who pressed the button
        event.xclient.data.l[1] = CurrentTime;
        sent = sendEvent(display, root, 0, SubstructureRedirectMask | SubstructureNotifyMask,
                         &event) != 0;
        flush(display);
    }
    dlclose(xlib);
    return sent;
#else
    (void)window;
    return false;
#endif
}

}  // namespace
}  // namespace vellicor
