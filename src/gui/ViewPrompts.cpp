#include "gui/ViewPrompts.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "gui/SplashDlg.h"
#include "workflow/SystemTexts.h"

namespace vellicor {
namespace {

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
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(filters);
    return FirstSelected(&dialog);
}

QString DialogPrompts::SaveFileName(QWidget* owner, const QString& proposed,
                                    const QStringList& filters, const QString& defaultSuffix) {
    QFileDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("saveFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.selectFile(proposed);
    return FirstSelected(&dialog);
}

void DialogPrompts::ShowError(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kProductTitle), text, QMessageBox::Ok,
                    owner);
    box.setObjectName(QStringLiteral("errorBox"));
    box.exec();
}

void ViewPrompts::OpenDocument(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void DialogPrompts::ShowVersionBox(QWidget* owner) {
    CSplashDlg splash(owner);
    splash.exec();
}

}  // namespace vellicor
