#include "gui/SavedProfileDlg.h"
#include "gui/ScreenFit.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

#include "gui/DialogHeading.h"
#include "gui/ProfileInstall.h"
#include "gui/VerifyProofDlg.h"
#include "gui/ViewPrompts.h"
#include "report/ReportPage.h"
#include "workflow/SystemTexts.h"

namespace vellicor {

CSavedProfileDlg::CSavedProfileDlg(const QString& profilePath, const ProfileReport* report,
                                   ViewPrompts* prompts, QWidget* parent, const QString& note,
                                   bool offerVerify)
    : QDialog(parent), profilePath_(profilePath), prompts_(prompts) {
    FitOnScreenWhenShown(this);
    if (report != nullptr) {
        report_ = *report;
    }
    setObjectName(QStringLiteral("savedProfile"));
    setWindowTitle(DialogTitle(QStringLiteral("Profile Saved")));
    auto* layout = new QVBoxLayout(this);
    auto* saved = new QLabel(QStringLiteral("The adjusted profile was saved as\n%1")
                                 .arg(QDir::toNativeSeparators(profilePath)),
                             this);
    saved->setObjectName(QStringLiteral("savedPath"));
    saved->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(saved);
    auto* summary =
        new QLabel(report != nullptr ? QString::fromStdString(report->summary)
                                     : QStringLiteral("No report could be made of the correction."),
                   this);
    summary->setObjectName(QStringLiteral("savedSummary"));
    summary->setWordWrap(true);
    layout->addWidget(summary);
    if (!note.isEmpty()) {
        auto* noteLabel = new QLabel(note, this);
        noteLabel->setObjectName(QStringLiteral("savedNote"));
        noteLabel->setWordWrap(true);
        layout->addWidget(noteLabel);
    }
    reportPath_ = new QLabel(this);
    reportPath_->setObjectName(QStringLiteral("reportPath"));
    reportPath_->setWordWrap(true);
    reportPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    reportPath_->hide();
    // Beside where the page went, for a desktop that has no browser to show it.
    auto* where = new QHBoxLayout;
    where->addWidget(reportPath_, 1);
    openFolder_ = new QPushButton(QStringLiteral("Open Folder"), this);
    openFolder_->setObjectName(QStringLiteral("openFolder"));
    openFolder_->setAutoDefault(false);
    openFolder_->hide();
    connect(openFolder_, &QPushButton::clicked, this, &CSavedProfileDlg::OnOpenFolder);
    where->addWidget(openFolder_, 0, Qt::AlignBottom);
    layout->addLayout(where);
    installed_ = new QLabel(this);
    installed_->setObjectName(QStringLiteral("installedPath"));
    installed_->setWordWrap(true);
    installed_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    installed_->hide();
    layout->addWidget(installed_);
    if (offerVerify) {
        auto* next = new QLabel(
            QStringLiteral("Make the next proof through this profile and measure its wedge: "
                           "Verify Next Proof tells whether it passes."),
            this);
        next->setObjectName(QStringLiteral("verifyNote"));
        next->setWordWrap(true);
        layout->addWidget(next);
    }

    auto* buttons = new QDialogButtonBox(this);
    if (offerVerify) {
        QPushButton* verify = buttons->addButton(QStringLiteral("Verify Next Proof..."),
                                                 QDialogButtonBox::ActionRole);
        verify->setObjectName(QStringLiteral("verifyNextProof"));
        connect(verify, &QPushButton::clicked, this, &CSavedProfileDlg::OnVerifyNextProof);
    }
    QPushButton* open =
        buttons->addButton(QStringLiteral("Open report"), QDialogButtonBox::ActionRole);
    open->setObjectName(QStringLiteral("openReport"));
    open->setEnabled(report != nullptr);

    QPushButton* install =
        buttons->addButton(QStringLiteral("Install Profile..."), QDialogButtonBox::ActionRole);
    install->setObjectName(QStringLiteral("installProfile"));
    install->setToolTip(QStringLiteral("Copies the profile into %1, where the desktop's colour "
                                       "management finds it")
                            .arg(QDir::toNativeSeparators(UserProfileFolder())));
    connect(install, &QPushButton::clicked, this, &CSavedProfileDlg::OnInstallProfile);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("close"));
    close->setDefault(true);
    connect(open, &QPushButton::clicked, this, &CSavedProfileDlg::OnOpenReport);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

void CSavedProfileDlg::OnVerifyNextProof() {
    CVerifyProofDlg dialog(prompts_, this);
    dialog.exec();
}

QString CSavedProfileDlg::ReportPathFor(const QString& profilePath) {
    const QFileInfo info(profilePath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(" report.html"));
}

void CSavedProfileDlg::OnOpenReport() {
    if (!report_) {
        return;
    }
    ProfileReport named = *report_;
    named.adjustedName = QFileInfo(profilePath_).fileName().toStdString();
    const QString path = ReportPathFor(profilePath_);
    const QByteArray local = QFile::encodeName(path);
    // A page of that name written here before is this profile's own and is brought up to date;
    // any other file of that name is the user's, replaced only when they say so.
    if (!written_ && QFileInfo::exists(path) && !prompts_->AskReplaceFile(this, path)) {
        return;
    }
    std::string reason;
    if (WriteReportHtml(std::string(local.constData(), static_cast<size_t>(local.size())), named,
                        OnExisting::kReplace, &reason) != AtomicWriteResult::kOk) {
        prompts_->ShowErrorWithDetail(this, QString::fromUtf8(kSaveErrorMessage),
                                      QString::fromStdString(reason));
        return;
    }
    written_ = true;
    reportPath_->setText(
        QStringLiteral("The report was written to\n%1").arg(QDir::toNativeSeparators(path)));
    reportPath_->show();
    openFolder_->show();
    adjustSize();
    prompts_->OpenDocument(path);
}

void CSavedProfileDlg::OnInstallProfile() {
    const InstallResult result = InstallProfile(profilePath_, prompts_, this);
    if (!result.installed) {
        if (!result.problem.isEmpty()) {
            prompts_->ShowErrorWithDetail(this, QString::fromUtf8(kSaveErrorMessage),
                                          result.problem);
        }
        return;
    }
    installed_->setText(QStringLiteral("Installed for the desktop's colour management as\n%1")
                            .arg(QDir::toNativeSeparators(result.path)));
    installed_->show();
    adjustSize();
}

void CSavedProfileDlg::OnOpenFolder() {
    prompts_->OpenDocument(QFileInfo(ReportPathFor(profilePath_)).absolutePath());
}

}  // namespace vellicor
