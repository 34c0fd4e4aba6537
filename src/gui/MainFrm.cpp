#include "gui/MainFrm.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

#include "gui/DialogUnits.h"
#include "gui/InstrumentMenu.h"
#include "gui/ReportPreview.h"
#include "gui/VellicorView.h"
#include "workflow/SystemTexts.h"

namespace vellicor {

CMainFrame::CMainFrame(AdjustSession* session, ViewPrompts* prompts)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint),
      view_(new CVellicorView(session, prompts)),
      preview_(new CReportPreview(session)) {
    setObjectName(QStringLiteral("mainFrame"));
    setFont(DialogFont());
    // The form as it always was, the preview beside it.
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 0, Qt::AlignTop);
    layout->addWidget(preview_, 1);
    setCentralWidget(central);
    view_->SetPreview(preview_);
    CreateMenus();

    // The window keeps its size; the form is never cut, whatever the font.
    const QSize form = view_->FormSize();
    const int menuHeight = menuBar()->sizeHint().height();
    setFixedSize(std::max(kFrameWidth, form.width()) + kPreviewWidth,
                 std::max(kFrameHeight + kPreviewExtraHeight, menuHeight + form.height()));
    move(kFrameX, kFrameY);
}

void CMainFrame::CreateMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("menuFile"));
    // The shortcut is part of the item's text; the key itself is bound below.
    QAction* quit = file->addAction(QStringLiteral("Quit   Ctrl+Q"));
    quit->setObjectName(QStringLiteral("command57665"));
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu* preference = menuBar()->addMenu(QStringLiteral("Preference"));
    preference->setObjectName(QStringLiteral("menuPreference"));
    const auto& items = view_->PreferenceActions();
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0 && i % 2 == 0) {
            preference->addSeparator();
        }
        preference->addAction(items[i]);
    }
    connect(preference, &QMenu::aboutToShow, view_, &CVellicorView::UpdatePreferenceChecks);
    preference->addSeparator();
    AddInstrumentChoice(preference);

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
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
    connect(newKey, &QAction::triggered, view_, &CVellicorView::OnInitialUpdate);
    addAction(newKey);
}

}  // namespace vellicor
