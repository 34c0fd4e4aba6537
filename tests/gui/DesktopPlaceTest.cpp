// The program's place on the desktop: "Open With" for profiles, a profile given on the command
// line, and the File menu's Open, Recent Profiles and Save As over the form's own commands.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <memory>

#include "fixtures/ProfileGenerator.h"
#include "fixtures/TempDir.h"
#include "gui/GuiTestSupport.h"
#include "gui/MainFrm.h"
#include "gui/ModeDialogScript.h"
#include "gui/ProfileInstall.h"
#include "gui/SavedProfileDlg.h"
#include "gui/VellicorApp.h"
#include "gui/VellicorView.h"
#include "workflow/AdjustSession.h"
#include "workflow/QuickSettings.h"

namespace vellicor {

using guitest::Child;
using guitest::Click;
using guitest::kGuardMs;

class DesktopPlaceTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<fixtures::TempDir> dir_;
    std::unique_ptr<AdjustSession> session_;
    guitest::ScriptedPrompts prompts_;
    guitest::ModeDialogScript modeDialogs_;  // outlives the window
    std::unique_ptr<CVellicorApp> app_;
    QString profile_;
    QString other_;

    CMainFrame* Frame() const { return app_->MainFrame(); }
    CVellicorView* View() const { return Frame()->View(); }
    QString ProfileField() const { return Child<QLineEdit>(View(), "edit1008")->text(); }
    bool GenerateEnabled() const { return Child<QPushButton>(View(), "button1007")->isEnabled(); }
    QAction* Command(const char* name) const { return Child<QAction>(Frame(), name); }

    void StartApp() {
        app_ = std::make_unique<CVellicorApp>(session_.get(), &prompts_, modeDialogs_.Maker());
        QVERIFY(app_->InitInstance());
        QVERIFY(QTest::qWaitForWindowExposed(Frame(), kGuardMs));
        modeDialogs_.Answer(kModeQuick, [this](QWidget*) {
            InitQuickSettings(&session_->work);
            return true;
        });
    }
    void SetUpQuick() { Click(View(), "button1000"); }
    // The File menu as it is about to show: its items enabled or not.
    QMenu* FileMenu() const {
        auto* menu = Child<QMenu>(Frame(), "menuFile");
        emit menu->aboutToShow();
        return menu;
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
        profile_ = QString::fromStdString(dir_->File("printer.icc"));
        other_ = QString::fromStdString(dir_->File("other.icc"));
        QVERIFY(fixtures::WriteBytesToFile(profile_.toStdString(), fixtures::GenerateProfile({})));
        QVERIFY(fixtures::WriteBytesToFile(other_.toStdString(), fixtures::GenerateProfile({})));
        session_ = AdjustSession::Create();
        prompts_ = guitest::ScriptedPrompts();
        StartApp();
    }

    void cleanup() {
        app_.reset();
        modeDialogs_ = guitest::ModeDialogScript();
        dir_.reset();
    }

    // The desktop entry offers the program for ICC profiles and hands it the file.
    void desktopEntryOpensProfiles() {
        QFile entry(QStringLiteral(VELLICOR_DESKTOP_FILE));
        QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
        QStringList mimeTypes;
        QString exec;
        for (const QString& line : QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'))) {
            if (line.startsWith(QStringLiteral("MimeType="))) {
                mimeTypes = line.mid(9).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            }
            if (line.startsWith(QStringLiteral("Exec="))) {
                exec = line.mid(5);
            }
        }
        QVERIFY(mimeTypes.contains(QStringLiteral("application/vnd.iccprofile")));
        const QStringList words = exec.split(QLatin1Char(' '));
        QVERIFY(words.contains(QStringLiteral("%f")) || words.contains(QStringLiteral("%F")) ||
                words.contains(QStringLiteral("%u")) || words.contains(QStringLiteral("%U")));
    }

    // `vellicor FILE.icc` before a mode is set up: the profile waits, shown, and is chosen as
    // soon as a mode's dialog ends with OK.
    void profileGivenAtStartIsChosenOnceAModeIsSet() {
        app_->OpenGivenFiles({profile_});
        QCOMPARE(ProfileField(), QStringLiteral("printer.icc"));
        QVERIFY(!GenerateEnabled());
        QCOMPARE(View()->ChosenPath(), QString());
        SetUpQuick();
        QCOMPARE(View()->ChosenPath(), profile_);
        QVERIFY(GenerateEnabled());
        QCOMPARE(prompts_.openAsked, 0);
        QVERIFY(Frame()->windowTitle().startsWith(QStringLiteral("printer.icc")));
    }

    // With a mode set, the given profile goes the drop's road: at once, asking first about
    // an adjusted profile not yet saved.
    void profileGivenWithAModeGoesTheDropsRoad() {
        SetUpQuick();
        app_->OpenGivenFiles({QUrl::fromLocalFile(profile_).toString()});
        QCOMPARE(View()->ChosenPath(), profile_);
        prompts_.saveChoices = {SaveChoice::kCancel};
        app_->OpenGivenFiles({other_});
        QCOMPARE(prompts_.saveQuestions.size(), 1);
        QCOMPARE(View()->ChosenPath(), profile_);
    }

    // The File menu: Open is Choose Profile, Save As is Generate Profile, each enabled as its
    // button is; Recent Profiles lists what was chosen, newest first, across starts.
    void fileMenuOpensSavesAndRemembers() {
        QStringList texts;
        for (QAction* action : FileMenu()->actions()) {
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        QCOMPARE(texts, QStringList({"&Open...", "&Recent Profiles", "Save &As...", "-", "&Quit"}));
        QVERIFY(!Command("commandOpen")->isEnabled());
        QVERIFY(!Command("commandSaveAs")->isEnabled());
        QVERIFY(Command("commandOpen")->shortcut().isEmpty());
        QVERIFY(Command("commandSaveAs")->shortcut().isEmpty());

        SetUpQuick();
        FileMenu();
        QVERIFY(Command("commandOpen")->isEnabled());
        prompts_.openAnswers = {profile_};
        Command("commandOpen")->trigger();
        QCOMPARE(View()->ChosenPath(), profile_);
        prompts_.openAnswers = {other_};
        Command("commandOpen")->trigger();
        QCOMPARE(View()->ChosenPath(), other_);

        FileMenu();
        QVERIFY(Command("commandSaveAs")->isEnabled());
        const QString saved = QString::fromStdString(dir_->File("adjusted.icm"));
        prompts_.saveAnswers = {saved};
        Command("commandSaveAs")->trigger();
        QVERIFY(QFile::exists(saved));
        QVERIFY(!View()->HasUnsavedProfile());

        // The next start lists both, the last chosen first; choosing one chooses it.
        QVERIFY(Frame()->close());
        StartApp();
        auto* recent = Child<QMenu>(Frame(), "menuRecent");
        FileMenu();
        QStringList listed;
        for (QAction* action : recent->actions()) {
            listed << action->data().toString();
        }
        QCOMPARE(listed, QStringList({other_, profile_}));
        SetUpQuick();
        FileMenu();
        recent->actions().at(1)->trigger();
        QCOMPARE(View()->ChosenPath(), profile_);
    }

    // Install Profile... copies the saved profile into the user's colour folder (the tests'
    // own, in test mode), and replaces one of the same name only when the user agrees.
    void installProfileCopiesIntoTheColourFolder() {
        const QString folder = UserProfileFolder();
        QVERIFY(folder.endsWith(QStringLiteral("/icc")));
        QDir(folder).removeRecursively();
        SetUpQuick();
        prompts_.openAnswers = {profile_};
        Click(View(), "button1003");
        const QString saved = QString::fromStdString(dir_->File("adjusted.icm"));
        prompts_.saveAnswers = {saved};
        Click(View(), "button1007");
        auto* dialog = Frame()->findChild<CSavedProfileDlg*>();
        QVERIFY(dialog != nullptr);
        const QString installed = QDir(folder).filePath(QStringLiteral("adjusted.icm"));
        const auto bytes = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };

        Click(dialog, "installProfile");
        QCOMPARE(prompts_.errors, QStringList());
        QVERIFY(prompts_.replaceAsked.isEmpty());
        QCOMPARE(bytes(installed), bytes(saved));
        auto* said = Child<QLabel>(dialog, "installedPath");
        QVERIFY(said->isVisible());
        QVERIFY(said->text().contains(installed));

        // One of that name there already: No keeps it, Yes replaces it.
        QVERIFY(fixtures::WriteBytesToFile(installed.toStdString(), {'o', 'l', 'd'}));
        prompts_.replaceAnswers = {false};
        Click(dialog, "installProfile");
        QCOMPARE(prompts_.replaceAsked, QStringList{installed});
        QCOMPARE(bytes(installed), QByteArray("old"));
        prompts_.replaceAnswers = {true};
        Click(dialog, "installProfile");
        QCOMPARE(prompts_.replaceAsked.size(), 2);
        QCOMPARE(bytes(installed), bytes(saved));
        QCOMPARE(prompts_.errors, QStringList());
        dialog->close();
        QDir(folder).removeRecursively();
    }
};

}  // namespace vellicor

QTEST_MAIN(vellicor::DesktopPlaceTest)
#include "DesktopPlaceTest.moc"
