#include "gui/MainFrm.h"
#include "gui/ScreenFit.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStringList>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "gui/DialogUnits.h"
#include "gui/InstrumentMenu.h"
#include "gui/ReportPreview.h"
#include "gui/VellicorView.h"
#include "gui/VerifyProofDlg.h"
#include "workflow/ProfileWorkflow.h"
#include "workflow/SystemTexts.h"

namespace vellicor {

CMainFrame::CMainFrame(AdjustSession* session, ViewPrompts* prompts)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint),
      view_(new CVellicorView(session, prompts)),
      preview_(new CReportPreview(session)),
      prompts_(prompts) {
    setObjectName(QStringLiteral("mainFrame"));
    setFont(DialogFont());
    // The form as it always was, the preview under it.
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 0, Qt::AlignHCenter);
    layout->addWidget(preview_, 1);
    setCentralWidget(central);
    view_->SetPreview(preview_);
    CreateMenus();
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    statusBar()->setSizeGripEnabled(false);
    setAcceptDrops(true);

    // The window keeps its size; the form is never cut, whatever the font.
    const QSize form = view_->FormSize();
    const int barsHeight = menuBar()->sizeHint().height() + statusBar()->sizeHint().height();
    setFixedSize(std::max({kFrameWidth, form.width(), preview_->minimumSizeHint().width()}),
                 std::max(kFrameHeight, barsHeight + form.height()) + kPreviewHeight);
    PlaceWindow();

    connect(view_, &CVellicorView::profileChosen, this, &CMainFrame::ShowProfileInTitle);
    connect(view_, &CVellicorView::profileSaved, this, [this, session](const QString& path) {
        const QString shown = QDir::toNativeSeparators(path);
        // What the write left out beside the tables, one line each, in the bar's tip.
        QStringList notes;
        for (const std::string& note : session->work.writeNotes) {
            notes << QString::fromStdString(note);
        }
        statusBar()->showMessage(
            QStringLiteral("Saved to ") + shown +
            (notes.isEmpty() ? QString() : QStringLiteral(" (tags left out)")));
        statusBar()->setToolTip(notes.isEmpty() ? shown
                                                : shown + QStringLiteral("\n") +
                                                      notes.join(QStringLiteral("\n")));
    });
    connect(view_, &CVellicorView::correctionFinished, this,
            [this](const ChooseProfileResult& result) {
                // A table that cannot be adjusted is carried over; the bar says which and why.
                const QString kept = QString::fromStdString(KeptTablesText(result));
                statusBar()->showMessage(kept);
                statusBar()->setToolTip(kept);
            });
}

void CMainFrame::PlaceWindow() {
    QPoint place(kFrameX, kFrameY);
    const QVariant saved = QSettings().value(QStringLiteral("window/position"));
    if (saved.canConvert<QPoint>()) {
        place = saved.toPoint();
    }
    move(place);
    KeepOnScreen();
}

void CMainFrame::KeepOnScreen() {
    // A place remembered on a screen that is gone, or now smaller, is pulled back inside the
    // screen nearest to it, frame and all.
    QScreen* screen = QGuiApplication::screenAt(pos());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QRect frame = frameGeometry();
    const int right = area.right() + 1 - frame.width();
    const int bottom = area.bottom() + 1 - frame.height();
    const QPoint place(std::clamp(frame.x(), area.left(), std::max(area.left(), right)),
                       std::clamp(frame.y(), area.top(), std::max(area.top(), bottom)));
    if (place != frame.topLeft()) {
        move(place);
    }
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The frame's size is known only once the window is on the screen.
    FitOnScreen(this);
    KeepOnScreen();
}

void CMainFrame::ShowProfileInTitle(const QString& path) {
    const QString product = QString::fromUtf8(kProductTitle);
    setWindowTitle(path.isEmpty() ? product
                                  : QFileInfo(path).fileName() + QStringLiteral(" - ") + product);
    if (path.isEmpty()) {
        statusBar()->clearMessage();
        statusBar()->setToolTip(QString());
    }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!view_->ConfirmDiscard()) {
        event->ignore();
        return;
    }
    QSettings().setValue(QStringLiteral("window/position"), pos());
    event->accept();
}

namespace {

// The one local file a drag carries, or empty.
QString DraggedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) {
        return {};
    }
    const QUrl url = data->urls().first();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (view_->CanChooseProfile() && !DraggedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QString path = DraggedFile(event->mimeData());
    if (path.isEmpty() || !view_->CanChooseProfile()) {
        return;
    }
    event->acceptProposedAction();
    view_->ChooseProfileFile(path);
}

void CMainFrame::CreateMenus() {
    // Alt and the underlined letter open each menu.
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("menuFile"));
    // The shortcut is part of the item's text; the key itself is bound below.
    QAction* quit = file->addAction(QStringLiteral("Quit   Ctrl+Q"));
    quit->setObjectName(QStringLiteral("command57665"));
    connect(quit, &QAction::triggered, this, &QWidget::close);

    // Checking a proof is no mode of the form: it changes no profile.
    QMenu* proof = menuBar()->addMenu(QStringLiteral("P&roof"));
    proof->setObjectName(QStringLiteral("menuProof"));
    QAction* verify = proof->addAction(QStringLiteral("Verify Proof..."));
    verify->setObjectName(QStringLiteral("commandVerifyProof"));
    connect(verify, &QAction::triggered, this, [this] {
        CVerifyProofDlg dialog(prompts_, this);
        dialog.exec();
    });

    QMenu* preference = menuBar()->addMenu(QStringLiteral("&Preference"));
    preference->setObjectName(QStringLiteral("menuPreference"));
    const auto& items = view_->PreferenceActions();
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0 && i % 2 == 0) {
            preference->addSeparator();
        }
        preference->addAction(items[i]);
    }
    preference->addSeparator();
    preference->addAction(view_->B2AFollowAction());
    connect(preference, &QMenu::aboutToShow, view_, &CVellicorView::UpdatePreferenceChecks);
    preference->addSeparator();
    AddInstrumentChoice(preference);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("menuHelp"));
    QAction* about = help->addAction(QStringLiteral("About ") + QString::fromUtf8(kProductTitle));
    about->setObjectName(QStringLiteral("command57664"));
    connect(about, &QAction::triggered, view_, &CVellicorView::OnAppAbout);

    auto* quitKey = new QAction(this);
    quitKey->setObjectName(QStringLiteral("acceleratorQuit"));
    quitKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quitKey, &QAction::triggered, this, &QWidget::close);
    addAction(quitKey);
    // Ctrl+N starts the form over as at start-up.
    auto* newKey = new QAction(this);
    newKey->setObjectName(QStringLiteral("acceleratorNew"));
    newKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(newKey, &QAction::triggered, view_, &CVellicorView::OnFileNew);
    addAction(newKey);
}

}  // namespace vellicor
