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

CMainFrame::CMainFrame(AdjustSession* session, ViewPrompts* prompts, const ModeDialogMaker& dialogs)
    : QMainWindow(nullptr),
      view_(new CVellicorView(session, prompts, dialogs)),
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
    statusBar()->setSizeGripEnabled(true);
    setAcceptDrops(true);

    // The window opens at this size and never gets smaller, so the form is never cut,
    // whatever the font; made larger, the preview under the form takes the room.
    const QSize form = view_->FormSize();
    const int barsHeight = menuBar()->sizeHint().height() + statusBar()->sizeHint().height();
    const QSize opening(std::max({kFrameWidth, form.width(), preview_->minimumSizeHint().width()}),
                        std::max(kFrameHeight, barsHeight + form.height()) + kPreviewHeight);
    setMinimumSize(opening);
    resize(opening);
    PlaceWindow();

    connect(view_, &CVellicorView::profileChosen, this, &CMainFrame::ShowProfileInTitle);
    connect(view_, &CVellicorView::profileChosen, this, &CMainFrame::RememberRecentProfile);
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

namespace {

const QString kRecentKey = QStringLiteral("recent/profiles");
constexpr qsizetype kRecentCount = 8;

}  // namespace

void CMainFrame::RememberRecentProfile(const QString& path) {
    if (path.isEmpty()) {
        return;
    }
    QSettings settings;
    QStringList recent = settings.value(kRecentKey).toStringList();
    recent.removeAll(path);
    recent.prepend(path);
    settings.setValue(kRecentKey, recent.mid(0, kRecentCount));
}

void CMainFrame::FillRecentMenu() {
    recentMenu_->clear();
    const QStringList recent = QSettings().value(kRecentKey).toStringList();
    for (const QString& path : recent) {
        QAction* item = recentMenu_->addAction(QFileInfo(path).fileName());
        item->setToolTip(QDir::toNativeSeparators(path));
        item->setData(path);
        item->setEnabled(QFileInfo::exists(path));
        // As a drop: at once when a mode is set up, else once one is.
        connect(item, &QAction::triggered, view_, [this, path] { view_->ChooseWhenReady(path); });
    }
    recentMenu_->setEnabled(!recent.isEmpty());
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
    // The form's own commands again, for the keyboard and the menu's habits; Ctrl+O and Ctrl+S
    // stay unbound, as the form has always had them.
    QAction* open = file->addAction(QStringLiteral("&Open..."));
    open->setObjectName(QStringLiteral("commandOpen"));
    connect(open, &QAction::triggered, view_, &CVellicorView::OnChooseProfile);
    recentMenu_ = file->addMenu(QStringLiteral("&Recent Profiles"));
    recentMenu_->setObjectName(QStringLiteral("menuRecent"));
    connect(recentMenu_, &QMenu::aboutToShow, this, &CMainFrame::FillRecentMenu);
    QAction* saveAs = file->addAction(QStringLiteral("Save &As..."));
    saveAs->setObjectName(QStringLiteral("commandSaveAs"));
    connect(saveAs, &QAction::triggered, view_, &CVellicorView::OnGenerateProfile);
    connect(file, &QMenu::aboutToShow, this, [this, open, saveAs] {
        open->setEnabled(view_->CanChooseProfile());
        saveAs->setEnabled(view_->CanGenerateProfile());
        FillRecentMenu();
    });
    file->addSeparator();
    // The key is the item's own: the menu shows it in its shortcut column.
    QAction* quit = file->addAction(QStringLiteral("&Quit"));
    quit->setObjectName(QStringLiteral("command57665"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::WindowShortcut);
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

    // Ctrl+N starts the form over as at start-up.
    auto* newKey = new QAction(this);
    newKey->setObjectName(QStringLiteral("acceleratorNew"));
    newKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(newKey, &QAction::triggered, view_, &CVellicorView::OnFileNew);
    addAction(newKey);
}

}  // namespace vellicor
