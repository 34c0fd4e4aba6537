#include "gui/PromptFileDialogs.h"

#include <QFile>
#include <QString>

#include "gui/ViewPrompts.h"

namespace vellicor {

QStringList PromptFilters(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) {
            break;
        }
        filters << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
    }
    return filters;
}

std::optional<std::string> PromptFileDialogs::ChoosePath(const FileDialogRequest& request) {
    const QStringList filters = PromptFilters(request.filter);
    const QString path =
        request.save
            ? prompts_->SaveFileName(owner_, QString::fromStdString(request.initialName), filters,
                                     QString::fromStdString(request.defaultExtension))
            : prompts_->OpenFileName(owner_, filters);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    if (request.save) {
        saved_ << path;
    }
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool PromptFileDialogs::ConfirmReplace(const std::vector<std::string>& paths) {
    QStringList shown;
    for (const std::string& path : paths) {
        shown << QFile::decodeName(QByteArray::fromStdString(path));
    }
    return prompts_->AskReplaceFiles(owner_, shown);
}

void PromptFileDialogs::SavesSucceeded() {
    for (const QString& path : saved_) {
        prompts_->SaveSucceeded(path);
    }
    saved_.clear();
}

}  // namespace vellicor
