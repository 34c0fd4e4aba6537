// The save dialogs remember a folder only once a file was written there: a folder where
// saving failed is not where the next save starts.

#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <filesystem>
#include <memory>

#include "fixtures/ProfileGenerator.h"
#include "fixtures/TempDir.h"
#include "gui/GuiTestSupport.h"
#include "gui/MainFrm.h"
#include "gui/ModeDialogScript.h"
#include "gui/VellicorApp.h"
#include "gui/VellicorView.h"
#include "workflow/AdjustSession.h"
#include "workflow/QuickSettings.h"

namespace vellicor {

using guitest::Child;
using guitest::Click;
using guitest::kGuardMs;
using guitest::ModalAnswer;

namespace {

// The real save dialog; the profile to open, the boxes and the version box answered.
class SaveDialogPrompts : public DialogPrompts {
  public:
    QString profile;
    QStringList errors;
    QString OpenFileName(QWidget*, const QStringList&) override { return profile; }
    void ShowError(QWidget*, const QString& text) override { errors << text; }
    void ShowErrorWithDetail(QWidget*, const QString& text, const QString&) override {
        errors << text;
    }
    void ShowVersionBox(QWidget*) override {}
};

// The setting each save dialog keeps its folder in.
QStringList RememberedSaveFolders() {
    QStringList folders;
    QSettings settings;
    for (const QString& key : settings.allKeys()) {
        if (key.startsWith(QStringLiteral("folders/save_"))) {
            folders << settings.value(key).toString();
        }
    }
    return folders;
}

}  // namespace

class SaveFolderTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<fixtures::TempDir> dir_;
    std::unique_ptr<AdjustSession> session_;
    SaveDialogPrompts prompts_;
    guitest::ModeDialogScript modeDialogs_;  // outlives the window
    std::unique_ptr<CVellicorApp> app_;

    CVellicorView* View() const { return app_->MainFrame()->View(); }

    // Types the path into the save dialog's name field, as a user does, and saves.
    void SaveAs(const QString& path) {
        bool typed = false;
        ModalAnswer<QFileDialog> save([&](QFileDialog* dialog) {
            guitest::ChooseInFileDialog(dialog, path);
            typed = true;
        });
        Click(View(), "button1007");
        QVERIFY(save.Answered());
        QVERIFY(typed);
    }

  private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QApplication::setOrganizationName(QStringLiteral("Vellicor"));
        QApplication::setApplicationName(QStringLiteral("Vellicor"));
    }

    void init() {
        QSettings().clear();
        dir_ = std::make_unique<fixtures::TempDir>();
        prompts_.profile = QString::fromStdString(dir_->File("printer.icc"));
        QVERIFY(
            fixtures::WriteBytesToFile(dir_->File("printer.icc"), fixtures::GenerateProfile({})));
        session_ = AdjustSession::Create();
        app_ = std::make_unique<CVellicorApp>(session_.get(), &prompts_, modeDialogs_.Maker());
        QVERIFY(app_->InitInstance());
        QVERIFY(QTest::qWaitForWindowExposed(app_->MainFrame(), kGuardMs));
        modeDialogs_.Answer(kModeQuick, [this](QWidget*) {
            InitQuickSettings(&session_->work);
            return true;
        });
        Click(View(), "button1000");
        Click(View(), "button1003");
        QCOMPARE(prompts_.errors, QStringList());
        QVERIFY(View()->HasUnsavedProfile());
    }

    void cleanup() {
        app_.reset();
        modeDialogs_ = guitest::ModeDialogScript();
        dir_.reset();
    }

    void onlyAFolderThatWorkedIsRemembered() {
        // A folder where the save fails for every user, root included: nothing can be made
        // in /proc. (A read-only folder of the test's own would not stop root.)
        const std::filesystem::path deep = "/proc";
        SaveAs(QString::fromStdString((deep / "out.icm").string()));
        QCOMPARE(prompts_.errors.size(), 1);
        QVERIFY(View()->HasUnsavedProfile());
        QCOMPARE(RememberedSaveFolders(), QStringList());

        const std::filesystem::path good = dir_->path() / "good";
        std::filesystem::create_directories(good);
        SaveAs(QString::fromStdString((good / "out.icm").string()));
        QCOMPARE(prompts_.errors.size(), 1);
        QVERIFY(!View()->HasUnsavedProfile());
        QCOMPARE(RememberedSaveFolders(), QStringList{QString::fromStdString(good.string())});
    }
};

}  // namespace vellicor

QTEST_MAIN(vellicor::SaveFolderTest)
#include "SaveFolderTest.moc"
