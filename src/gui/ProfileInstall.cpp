#include "gui/ProfileInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <span>
#include <string>

#include "gui/ViewPrompts.h"
#include "icc/AtomicFile.h"

namespace vellicor {
namespace {

std::string LocalPath(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

QString UserProfileFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("icc"));
}

InstallResult InstallProfile(const QString& path, ViewPrompts* prompts, QWidget* owner) {
    InstallResult result;
    const QString folder = UserProfileFolder();
    result.path = QDir(folder).filePath(QFileInfo(path).fileName());
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        result.problem = path + QStringLiteral(": ") + source.errorString();
        return result;
    }
    const QByteArray bytes = source.readAll();
    if (!QDir().mkpath(folder)) {
        result.problem = folder + QStringLiteral(": the folder cannot be made");
        return result;
    }
    OnExisting onExisting = OnExisting::kRefuse;
    if (QFileInfo::exists(result.path) || QFileInfo(result.path).isSymLink()) {
        if (!prompts->AskReplaceFile(owner, result.path)) {
            return result;
        }
        onExisting = OnExisting::kReplace;
    }
    std::string reason;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    if (WriteFileAtomically(LocalPath(result.path),
                            std::span<const uint8_t>(data, static_cast<size_t>(bytes.size())),
                            onExisting, &reason) != AtomicWriteResult::kOk) {
        result.problem = result.path + QStringLiteral(": ") + QString::fromStdString(reason);
        return result;
    }
    result.installed = true;
    return result;
}

}  // namespace vellicor
