#pragma once
// What the views ask of the user outside their own controls: file names, error
// boxes and the version box. The views only talk to this interface, so a test can
// answer in place of the user; DialogPrompts is the one the program uses.

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QWidget;

namespace vellicor {

// The answers to "save before this work is lost?".
enum class SaveChoice { kSave, kDiscard, kCancel };

class ViewPrompts {
  public:
    virtual ~ViewPrompts() = default;

    // Full path of an existing file, or empty when the user did not press OK.
    // `filters` are shown in order, each as "label (patterns)".
    virtual QString OpenFileName(QWidget* owner, const QStringList& filters) = 0;
    // Full path to write, or empty when the user did not press OK. The dialog starts
    // at `proposed`, appends `defaultSuffix` to a name without one, and asks before
    // an existing file is replaced.
    virtual QString SaveFileName(QWidget* owner, const QString& proposed,
                                 const QStringList& filters, const QString& defaultSuffix) = 0;
    // A file named by SaveFileName was written: its folder becomes where that dialog starts
    // next time. A folder where writing failed is never offered again.
    virtual void SaveSucceeded(const QString& /*path*/) {}
    // An error box: error icon, the product title as caption, one OK button.
    virtual void ShowError(QWidget* owner, const QString& text) = 0;
    // The same box with the cause behind `text` in its detail part.
    virtual void ShowErrorWithDetail(QWidget* owner, const QString& text,
                                     const QString& detail) = 0;
    // Asks, before unsaved work is thrown away, whether to save it first.
    virtual SaveChoice AskSaveChanges(QWidget* owner, const QString& question) = 0;
    // Asks whether a file the program did not write in this session may be replaced.
    virtual bool AskReplaceFile(QWidget* owner, const QString& path) = 0;
    // The same, once, for several files written together; by default one question naming
    // them all, a line each.
    virtual bool AskReplaceFiles(QWidget* owner, const QStringList& paths);
    // The version box, modal, until it closes itself or the user closes it.
    virtual void ShowVersionBox(QWidget* owner) = 0;
    // Opens a file the program wrote (a report page) with the desktop's application for it.
    virtual void OpenDocument(const QString& path);
};

// The program's own dialogs.
class DialogPrompts : public ViewPrompts {
  public:
    QString OpenFileName(QWidget* owner, const QStringList& filters) override;
    QString SaveFileName(QWidget* owner, const QString& proposed, const QStringList& filters,
                         const QString& defaultSuffix) override;
    void SaveSucceeded(const QString& path) override;
    void ShowError(QWidget* owner, const QString& text) override;
    void ShowErrorWithDetail(QWidget* owner, const QString& text, const QString& detail) override;
    SaveChoice AskSaveChanges(QWidget* owner, const QString& question) override;
    bool AskReplaceFile(QWidget* owner, const QString& path) override;
    bool AskReplaceFiles(QWidget* owner, const QStringList& paths) override;
    void ShowVersionBox(QWidget* owner) override;

  private:
    // Folders chosen in save dialogs, by their settings key, until a write there works.
    std::vector<std::pair<QString, QString>> pendingFolders_;
};

}  // namespace vellicor
