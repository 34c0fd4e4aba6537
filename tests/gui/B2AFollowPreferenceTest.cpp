// "B2A Follows A2B" in the Preference menu: off at each start, whatever the record held, and
// when checked the window saves the profile the command line writes with --b2a follow.

#include <QAction>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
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
using guitest::ProfileWithoutDate;

class B2AFollowPreferenceTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<fixtures::TempDir> dir_;
    std::unique_ptr<AdjustSession> session_;
    std::unique_ptr<guitest::ScriptedPrompts> prompts_;
    guitest::ModeDialogScript modeDialogs_;  // outlives the window
    std::unique_ptr<CVellicorApp> app_;
    std::string profile_;

    CVellicorView* View() const { return app_->MainFrame()->View(); }
    QAction* Follow() const { return Child<QAction>(app_->MainFrame(), "commandB2AFollowsA2B"); }

    void Start() {
        app_ = std::make_unique<CVellicorApp>(session_.get(), prompts_.get(), modeDialogs_.Maker());
        QVERIFY(app_->InitInstance());
        QVERIFY(QTest::qWaitForWindowExposed(app_->MainFrame(), kGuardMs));
    }

    // Where a profile is written under `folder`: the file name goes into its description,
    // so the window's and the command line's profiles all bear the same one.
    std::string Output(const std::string& folder) {
        std::filesystem::create_directories(dir_->path() / folder);
        return (dir_->path() / folder / "adjusted.icm").string();
    }

    // The command line's profile for quick mode, Red +2, lightness +1, with `b2a`.
    std::string CommandLine(const char* b2a) {
        const std::string out = Output(std::string("cli-") + b2a);
        QProcess cli;
        cli.start(QStringLiteral(VELLICOR_CLI),
                  {"quick", "--hue", "red", "--level", "2", "--lightness", "1", "--b2a", b2a,
                   QString::fromStdString(profile_), "-o", QString::fromStdString(out)});
        [&] {
            QVERIFY(cli.waitForFinished(60000));
            QCOMPARE(cli.exitCode(), 0);
        }();
        return out;
    }

  private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init() {
        dir_ = std::make_unique<fixtures::TempDir>();
        profile_ = dir_->File("printer.icc");
        fixtures::GeneratorOptions options;
        options.tableType = fixtures::TableType::kLut16;
        options.b2aGridPoints = 17;
        QVERIFY(fixtures::WriteBytesToFile(profile_, fixtures::GenerateProfile(options)));
        session_ = AdjustSession::Create();
        prompts_ = std::make_unique<guitest::ScriptedPrompts>();
        // A leftover of an earlier session that start-up must clear.
        session_->work.followB2A = 1;
        Start();
    }

    void cleanup() {
        app_.reset();
        modeDialogs_ = guitest::ModeDialogScript();
        dir_.reset();
    }

    void offAtStartAndShownWhenOn() {
        QVERIFY(Follow()->isCheckable());
        QVERIFY(!Follow()->isChecked());
        QCOMPARE(session_->work.followB2A, 0);
        QVERIFY(!View()->SettingsText().contains(QStringLiteral("B2A")));
        Follow()->trigger();
        QVERIFY(Follow()->isChecked());
        QCOMPARE(session_->work.followB2A, 1);
        QVERIFY(View()->SettingsText().endsWith(QStringLiteral(", B2A follows")));
        // A new start forgets it, as it forgets the other preferences.
        app_.reset();
        Start();
        QVERIFY(!Follow()->isChecked());
        QCOMPARE(session_->work.followB2A, 0);
    }

    // Checked before or after Choose Profile, the saved profile is the command line's with
    // --b2a follow; unchecked again, the one without.
    void savesWhatTheCommandLineWritesWithFollow() {
        modeDialogs_.Answer(kModeQuick, [this](QWidget*) {
            AdjustWork* work = &session_->work;
            InitQuickSettings(work);
            SetQuickHue(work, QuickHue::Red);
            SetQuickLevel(work, 2);
            SetQuickLightness(work, 1);
            return true;
        });
        Click(View(), "button1000");
        prompts_->openAnswers << QString::fromStdString(profile_);
        Click(View(), "button1003");
        // Checked after the choice: the correction runs again with it.
        Follow()->trigger();
        const std::string followed = Output("follow");
        prompts_->saveAnswers << QString::fromStdString(followed);
        Click(View(), "button1007");
        QVERIFY(std::filesystem::exists(followed));
        QCOMPARE(ProfileWithoutDate(followed), ProfileWithoutDate(CommandLine("follow")));

        Follow()->trigger();
        const std::string kept = Output("keep");
        prompts_->saveAnswers << QString::fromStdString(kept);
        Click(View(), "button1007");
        QCOMPARE(ProfileWithoutDate(kept), ProfileWithoutDate(CommandLine("keep")));
        QVERIFY(ProfileWithoutDate(kept) != ProfileWithoutDate(followed));
        QVERIFY(prompts_->errors.isEmpty());
    }
};

}  // namespace vellicor

QTEST_MAIN(vellicor::B2AFollowPreferenceTest)
#include "B2AFollowPreferenceTest.moc"
