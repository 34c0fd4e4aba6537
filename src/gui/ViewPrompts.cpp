#include "gui/ViewPrompts.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QUrl>

#include "gui/ScreenFit.h"
#include "gui/SplashDlg.h"
#include "workflow/SystemTexts.h"

namespace vellicor {
namespace {

// Each kind of file dialog (open or save, and what it shows first) remembers its own last
// folder across runs.
QString FolderKey(bool save, const QStringList& filters) {
    // Only the first filter counts, so lists that begin alike share a folder. Opening with
    // "Profiles (*.icc)" first gives "folders/open_Profiles____icc_"; a slash is replaced too,
    // since QSettings would take it as a group separator.
    QString kind = filters.isEmpty() ? QStringLiteral("any") : filters.first();
    for (QChar& c : kind) {
        if (!c.isLetterOrNumber()) {
            c = QLatin1Char('_');
        }
    }
    return QStringLiteral("folders/") + (save ? QStringLiteral("save_") : QStringLiteral("open_")) +
           kind;
}

void StartInRememberedFolder(QFileDialog* dialog, const QString& key) {
    const QString folder = QSettings().value(key).toString();
    // With nothing stored, or a folder that has since gone, the dialog keeps its own starting
    // place.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        dialog->setDirectory(folder);
    }
}

QString FirstSelected(QFileDialog* dialog) {
    if (dialog->exec() != QDialog::Accepted) {
        return {};
    }
    const QStringList files = dialog->selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

}  // namespace

QString DialogPrompts::OpenFileName(QWidget* owner, const QStringList& filters) {
    QFileDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("openFileDialog"));
    FitOnScreenWhenShown(&dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(filters);
    const QString key = FolderKey(false, filters);
    StartInRememberedFolder(&dialog, key);
    const QString path = FirstSelected(&dialog);
    if (!path.isEmpty()) {
        QSettings().setValue(key, QFileInfo(path).absolutePath());
    }
    return path;
}

QString DialogPrompts::SaveFileName(QWidget* owner, const QString& proposed,
                                    const QStringList& filters, const QString& defaultSuffix) {
    QFileDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("saveFileDialog"));
    FitOnScreenWhenShown(&dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(defaultSuffix);
    const QString key = FolderKey(true, filters);
    // A proposal with its own folder (beside the chosen profile) goes there; a bare name
    // starts where this dialog last saved.
    if (QFileInfo(proposed).isRelative()) {
        StartInRememberedFolder(&dialog, key);
    }
    dialog.selectFile(proposed);
    const QString path = FirstSelected(&dialog);
    if (!path.isEmpty()) {
        pendingFolders_.emplace_back(key, QFileInfo(path).absolutePath());
    }
    return path;
}

void DialogPrompts::SaveSucceeded(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    for (auto it = pendingFolders_.begin(); it != pendingFolders_.end(); ++it) {
        if (it->second == folder) {
            QSettings().setValue(it->first, folder);
            pendingFolders_.erase(it);
            return;
        }
    }
}

void DialogPrompts::ShowError(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kProductTitle), text, QMessageBox::Ok,
                    owner);
    box.setObjectName(QStringLiteral("errorBox"));
    box.exec();
}

void ViewPrompts::OpenDocument(const QString& path) {
    // Converting from a local path keeps characters such as # and % as part of the file name.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void DialogPrompts::ShowErrorWithDetail(QWidget* owner, const QString& text,
                                        const QString& detail) {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kProductTitle), text, QMessageBox::Ok,
                    owner);
    box.setObjectName(QStringLiteral("errorBox"));
    box.setDetailedText(detail);
    box.exec();
}

SaveChoice DialogPrompts::AskSaveChanges(QWidget* owner, const QString& question) {
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kProductTitle), question,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, owner);
    box.setObjectName(QStringLiteral("saveChangesBox"));
    box.setDefaultButton(QMessageBox::Save);
    // Escape or closing the box counts as Cancel, which reaches the default case below, so work is
    // discarded only by an explicit choice.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Save:
            return SaveChoice::kSave;
        case QMessageBox::Discard:
            return SaveChoice::kDiscard;
        default:
            return SaveChoice::kCancel;
    }
}

bool DialogPrompts::AskReplaceFile(QWidget* owner, const QString& path) {
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kProductTitle),
                    QStringLiteral("%1 already exists.\nDo you want to replace it?")
                        .arg(QFileInfo(path).fileName()),
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.setObjectName(QStringLiteral("replaceFileBox"));
    box.setDetailedText(QDir::toNativeSeparators(path));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool ViewPrompts::AskReplaceFiles(QWidget* owner, const QStringList& paths) {
    return AskReplaceFile(owner, paths.join(QLatin1Char('\n')));
}

bool DialogPrompts::AskReplaceFiles(QWidget* owner, const QStringList& paths) {
    if (paths.size() == 1) {
        return AskReplaceFile(owner, paths.first());
    }
    QStringList names;
    QStringList shown;
    for (const QString& path : paths) {
        names << QFileInfo(path).fileName();
        shown << QDir::toNativeSeparators(path);
    }
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kProductTitle),
                    QStringLiteral("These files already exist:\n%1\nDo you want to replace them?")
                        .arg(names.join(QLatin1Char('\n'))),
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.setObjectName(QStringLiteral("replaceFileBox"));
    box.setDetailedText(shown.join(QLatin1Char('\n')));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void DialogPrompts::ShowVersionBox(QWidget* owner) {
    CSplashDlg splash(owner);
    splash.exec();
}

}  // namespace vellicor
