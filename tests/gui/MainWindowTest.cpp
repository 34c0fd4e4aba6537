// The main window through its real widgets: start-up, the mode buttons' rules, Choose
// and Generate Profile, the Preference menu and the keys, with file names and boxes
// answered by a script.

#include <QAction>
#include <QDate>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "fixtures/ProfileGenerator.h"
#include "fixtures/TempDir.h"
#include "gui/GuiTestSupport.h"
#include "gui/MainFrm.h"
#include "gui/ModeDialogScript.h"
#include "gui/QuickModeDlg.h"
#include "gui/StrongAdjustDlg.h"
#include "gui/VellicorApp.h"
#include "gui/VellicorView.h"
#include "work/ProfileTables.h"
#include "workflow/AdjustSession.h"
#include "workflow/ProfileWorkflow.h"
#include "workflow/QuickSettings.h"
#include "workflow/SystemTexts.h"

namespace vellicor {
namespace {

using guitest::Child;
using guitest::ChooseInFileDialog;
using guitest::Click;
using guitest::kGuardMs;
using guitest::ModalAnswer;
using guitest::ProfileWithoutDate;

// Runs the whole application, with its real frame, view and mode dialogs, against scripted file
// names and message boxes. Before a test, init() makes a session, a printer profile in a temporary
// folder and a started application. The helpers then follow the user's path: confirming a mode
// enables Choose Profile, and a successful choice enables Generate Profile. The file written is
// compared with that of Reference(), which calls the same workflow functions on a second session
// without a window. The session must outlive the application, so cleanup() takes the application
// down first.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Stands in for the strong-adjustment warning when Reference() runs without a window. It gives one
// fixed answer, true meaning that the strength is reduced, and counts the questions so that a test
// can tell whether the workflow asked at all.
class ScriptedAnswer : public StrongAdjustPrompt {
  public:
    explicit ScriptedAnswer(bool answer) : answer_(answer) {}
    bool AskReduceStrength(const StrongSpotQuestion&) override {
        ++asked;
        return answer_;
    }
    int asked = 0;

  private:
    bool answer_;
};

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<fixtures::TempDir> dir_;
    std::unique_ptr<AdjustSession> session_;
    AdjustWork* work_ = nullptr;
    SpotSheetState* spot_ = nullptr;
    std::unique_ptr<guitest::ScriptedPrompts> prompts_;
    guitest::ModeDialogScript modeDialogs_;  // outlives the window
    // Built from raw pointers to the session and the prompts. It is declared after both, so it is
    // also destroyed before them if cleanup() has not already reset it.
    std::unique_ptr<CVellicorApp> app_;
    std::string profile_;

    // Looked up through app_ on each call and not stored, because a test may replace the
    // application and with it the frame, the view and their widgets.
    CMainFrame* Frame() const { return app_->MainFrame(); }
    CVellicorView* View() const { return Frame()->View(); }
    QPushButton* Button(const char* name) const { return Child<QPushButton>(View(), name); }
    QString Text(const char* name) const { return Child<QLineEdit>(View(), name)->text(); }
    QAction* Command(const char* name) const { return Child<QAction>(Frame(), name); }

    // The answer has to exist before the click, since the click does not return while the dialog
    // is open. `before` runs on the open dialog and sets its radio buttons; then `button` closes
    // it, "button1" to confirm and "button2" to cancel.
    void AnswerQuickDialog(const char* button,
                           const std::function<void(CQuickModeDlg*)>& before = {}) {
        ModalAnswer<CQuickModeDlg> answer([&](CQuickModeDlg* dialog) {
            if (before) {
                before(dialog);
            }
            Click(dialog, button);
        });
        Click(View(), "button1000");
        QVERIFY(answer.Answered());
    }
    // Queues the file name first, because the view asks for it during the click. The correction is
    // over when the click returns, so callers can read the form and the record straight away.
    void Choose(const std::string& path) {
        prompts_->openAnswers << Q(path);
        Click(View(), "button1003");
    }
    // Returns the path that was asked for, whether or not a file was written there. A test that
    // expects a failure has to look at the errors or at the disk.
    std::string Generate(const std::string& name) {
        const std::string path = dir_->File(name);
        prompts_->saveAnswers << Q(path);
        Click(View(), "button1007");
        return path;
    }
    // What the workflow writes, under the same file name in a folder of its own, for
    // the quick defaults plus whatever `change` does to the record before Choose Profile.
    std::string Reference(const std::string& name,
                          const std::function<void(AdjustWork*)>& change = {},
                          StrongAdjustPrompt* prompt = nullptr) {
        // A session of its own keeps the record behind the window untouched, so a reference can be
        // made at any point of a test.
        const auto session = AdjustSession::Create();
        session->strongPrompt = prompt;
        AdjustWork* work = &session->work;
        InitAdjustWork(work);
        InitQuickSettings(work);
        // Runs before the mode is looked at: a change that sets kModeSpot makes the next step fill
        // in the strong spot. That step needs the session's spot state as well, which `change`,
        // given just the record, cannot reach.
        if (change) {
            change(work);
        }
        if (work->adjustMode == kModeSpot) {
            SetUpStrongSpot(work, &session->spot);
        }
        const auto result = ChooseProfile(session.get(), profile_);
        // On failure QVERIFY executes a plain return, which does not compile in a function
        // returning a string. The lambda gives it a void function to leave; the failure is
        // recorded and Reference() carries on.
        [&] { QVERIFY(result.Succeeded()); }();
        std::filesystem::create_directories(dir_->path() / "reference");
        // The name has to match the file it is compared with, because the file's name goes into
        // the profile's description. The subfolder keeps the two files from overwriting each
        // other.
        const std::string path = (dir_->path() / "reference" / name).string();
        [&] { QCOMPARE(GenerateProfile(work, path), 0); }();
        return path;
    }

    // The three tables of a profile file.
    static std::vector<uint8_t> Tables(const std::string& path) {
        // Loads the file into a scratch record and joins the grids of the first three table slots.
        // Header and description are left out, so profiles saved under different names can be
        // compared.
        auto work = std::make_unique<AdjustWork>();
        SetPathField(&work->inputPath, path);
        [&] { QCOMPARE(LoadProfileTables(work.get()), 0); }();
        std::vector<uint8_t> out;
        for (size_t t = 0; t < 3; ++t) {
            out.insert(out.end(), work->lutSlots[t].clut.begin(), work->lutSlots[t].clut.end());
        }
        return out;
    }

    // What the spot-colour dialog leaves behind for one complete spot in row 2 (rows 1
    // and 3 empty) whose second pass is strong: gains 2, 1.5, 4 on a change of 4, 3, -4.
    static void SetUpStrongSpot(AdjustWork* work, SpotSheetState* spot) {
        work->adjustMode = kModeSpot;
        const auto printer = fixtures::PrinterModelLab(0, 1, 1, 0, 0);
        SpotEntry& entry = work->spotEntries[1];
        entry.cmyk = {0, 100, 100, 0};
        entry.printerLab = printer;
        entry.targetLab = {printer[0] + 4, printer[1] + 3, printer[2] - 4};
        // A gain is the wanted change divided by the change the first pass achieved. Here that is
        // 4/2 = 2 for L*, 3/2 = 1.5 for a* and -4/-1 = 4 for b*.
        entry.adjustedLab = {printer[0] + 2, printer[1] + 2, printer[2] - 1};
        // The measured and entered marks are kept apart from the values, so filling in the entry
        // alone would not make the row complete. Index 1 is row 2; the marks of the other rows are
        // left as they are, which is why the spot state has to be fresh.
        spot->spotTargetMeasured[1] = spot->spotPrinterMeasured[1] = 1;
        spot->spotAdjustedMeasured[1] = spot->spotCmykEntered[1] = 1;
        spot->spotUseAdjusted = 1;
        // Counts the complete spots and not the row they stand in: one spot in row 2 still gives
        // 1.
        work->spotCount = 1;
    }

  private slots:
    void initTestCase() {
        // The window's remembered places go to a folder of the tests' own, emptied per test.
        QStandardPaths::setTestModeEnabled(true);
        // A QSettings object made without arguments takes its place from these two names, so they
        // have to be set before init() makes the first one.
        QApplication::setOrganizationName(QStringLiteral("Vellicor"));
        QApplication::setApplicationName(QStringLiteral("Vellicor"));
    }

    void init() {
        QSettings().clear();
        dir_ = std::make_unique<fixtures::TempDir>();
        profile_ = dir_->File("printer.icc");
        QVERIFY(fixtures::WriteBytesToFile(profile_, fixtures::GenerateProfile({})));
        session_ = AdjustSession::Create();
        work_ = &session_->work;
        spot_ = &session_->spot;
        prompts_ = std::make_unique<guitest::ScriptedPrompts>();
        // Leftovers of an earlier session that start-up must clear.
        work_->adjustMode = kModeSpot;
        work_->keepLightness = 1;
        work_->applySmoothing = 1;
        work_->keepPaperWhite = 0;
        app_ = std::make_unique<CVellicorApp>(session_.get(), prompts_.get(), modeDialogs_.Maker());
        QVERIFY(app_->InitInstance());
        QVERIFY(QTest::qWaitForWindowExposed(Frame(), kGuardMs));
    }

    void cleanup() {
        app_.reset();
        modeDialogs_ = guitest::ModeDialogScript();
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        dir_.reset();
    }

    // The window's settings and the file dialogs' history (QtProject.conf) land in this test
    // program's own home, never the user's and never a folder another test shares.
    void settingsLiveInTheTestsOwnHome() {
        const QString root = qEnvironmentVariable("VELLICOR_TEST_ROOT");
        QVERIFY2(!root.isEmpty(), "not started through tests/isolated-run.sh");
        QVERIFY2(QSettings().fileName().startsWith(root + QLatin1Char('/')),
                 qPrintable(QSettings().fileName()));
        QSettings fileDialogs(QSettings::UserScope, QStringLiteral("QtProject"));
        QVERIFY2(fileDialogs.fileName().startsWith(root + QLatin1Char('/')),
                 qPrintable(fileDialogs.fileName()));
    }

    void startUpState() {
        // Start-up itself shows the version box once. Tests that look for a further box therefore
        // expect a count of 2.
        QCOMPARE(prompts_->versionBoxes, 1);
        for (const char* name : {"button1000", "button1001", "button1002"}) {
            QVERIFY2(Button(name)->isEnabled(), name);
        }
        QVERIFY(!Button("button1003")->isEnabled());
        QVERIFY(!Button("button1007")->isEnabled());
        QCOMPARE(Text("edit1004"), QString());
        QCOMPARE(Text("edit1008"), QString());
        QCOMPARE(work_->adjustMode, kModeQuick);
        // The commands come in pairs, 32771/32772, 32773/32774 and 32775/32776, the first of a
        // pair switching its setting on and the second off. These three are the defaults 1, 0, 0.
        const char* checked[] = {"command32771", "command32774", "command32776"};
        const char* unchecked[] = {"command32772", "command32773", "command32775"};
        for (const char* name : checked) {
            QVERIFY2(Command(name)->isChecked(), name);
        }
        for (const char* name : unchecked) {
            QVERIFY2(!Command(name)->isChecked(), name);
        }
    }

    void windowShapeAndMenus() {
        QCOMPARE(Frame()->windowTitle(), QStringLiteral("VARNO Vellicor"));
        QCOMPARE(Frame()->pos(), QPoint(150, 150));
        QVERIFY(Frame()->width() >= 357);
        QVERIFY(Frame()->height() >= 345);
        // The whole form fits inside the window.
        QVERIFY(Frame()->centralWidget()->geometry().bottom() < Frame()->height());
        QVERIFY(Frame()->centralWidget()->geometry().right() < Frame()->width());

        QStringList menus;
        for (QAction* a : Frame()->menuBar()->actions()) {
            menus << a->text();
        }
        // Alt+F, Alt+P and Alt+H open them; the words stay as they were. Proof (Alt+R) holds
        // the verification of a proof, which is no mode of the form.
        QCOMPARE(menus, QStringList({"&File", "P&roof", "&Preference", "&Help"}));
        auto texts = [](QMenu* menu) {
            QStringList out;
            for (QAction* a : menu->actions()) {
                out << (a->isSeparator() ? QStringLiteral("-") : a->text());
            }
            return out;
        };
        QCOMPARE(texts(Child<QMenu>(Frame(), "menuFile")),
                 QStringList({"&Open...", "&Recent Profiles", "Save &As...", "-", "&Quit"}));
        QCOMPARE(texts(Child<QMenu>(Frame(), "menuPreference")),
                 QStringList({"Keep Paper White", "Ignore Paper White", "-", "Keep Lightness",
                              "Ignore Lightness", "-", "Apply smoothing operation",
                              "Do not apply smoothing operation", "-", "B2A Follows A2B", "-",
                              "Instrument"}));
        QCOMPARE(texts(Child<QMenu>(Frame(), "menuInstrument")),
                 QStringList({"Simulated instrument", "Instrument through ArgyllCMS spotread"}));
        QCOMPARE(texts(Child<QMenu>(Frame(), "menuHelp")), QStringList({"About VARNO Vellicor"}));
    }

    // The window opens where it was closed, but never off the screen.
    void windowReturnsWhereItWasClosed() {
        const QRect area = Frame()->screen()->availableGeometry();
        const QPoint place(area.left() + 40, area.top() + 30);
        Frame()->move(place);
        QVERIFY(Frame()->close());
        app_ = std::make_unique<CVellicorApp>(session_.get(), prompts_.get(), modeDialogs_.Maker());
        QVERIFY(app_->InitInstance());
        QCOMPARE(Frame()->pos(), place);

        QVERIFY(Frame()->close());
        QSettings().setValue(QStringLiteral("window/position"), QPoint(100000, -5000));
        app_ = std::make_unique<CVellicorApp>(session_.get(), prompts_.get(), modeDialogs_.Maker());
        QVERIFY(app_->InitInstance());
        QVERIFY(area.contains(Frame()->geometry().topLeft()));
        QVERIFY(Frame()->pos().x() + Frame()->width() <= area.right() + 1);
    }

    // A kind of file dialog starts in the folder it was last used in, kept in the settings for
    // the next run.
    void fileDialogsRememberTheirFolders() {
        DialogPrompts dialogs;
        const QStringList profileFilters = {QStringLiteral("*.icc (*.icc)")};
        const std::filesystem::path folder = dir_->path() / "profiles";
        std::filesystem::create_directories(folder);
        const std::string chosen = (folder / "chosen.icc").string();
        QVERIFY(fixtures::WriteBytesToFile(chosen, {'x'}));
        {
            ModalAnswer<QFileDialog> pick(
                [&](QFileDialog* dialog) { ChooseInFileDialog(dialog, Q(chosen)); });
            QCOMPARE(dialogs.OpenFileName(Frame(), profileFilters), Q(chosen));
        }
        const auto startsIn = [&](const QStringList& filters) {
            QString startedIn;
            ModalAnswer<QFileDialog> look([&](QFileDialog* dialog) {
                startedIn = dialog->directory().absolutePath();
                dialog->reject();
            });
            dialogs.OpenFileName(Frame(), filters);
            return startedIn;
        };
        QCOMPARE(startsIn(profileFilters), Q(folder.string()));
        QStringList kept;
        QSettings settings;
        for (const QString& key : settings.allKeys()) {
            if (key.startsWith(QStringLiteral("folders/"))) {
                kept << settings.value(key).toString();
            }
        }
        QCOMPARE(kept, QStringList{Q(folder.string())});
    }

    void preferenceCommands_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("paperWhite");
        QTest::addColumn<int>("lightness");
        QTest::addColumn<int>("smoothing");
        // Starting from the defaults 1, 0, 0.
        QTest::newRow("32771") << "command32771" << 1 << 0 << 0;
        QTest::newRow("32772") << "command32772" << 0 << 0 << 0;
        QTest::newRow("32773") << "command32773" << 1 << 1 << 0;
        QTest::newRow("32774") << "command32774" << 1 << 0 << 0;
        QTest::newRow("32775") << "command32775" << 1 << 0 << 1;
        QTest::newRow("32776") << "command32776" << 1 << 0 << 0;
    }

    void preferenceCommands() {
        QFETCH(QString, command);
        QFETCH(int, paperWhite);
        QFETCH(int, lightness);
        QFETCH(int, smoothing);
        // The temporary byte array lives until the end of this statement, which is long enough for
        // the lookup by name.
        Command(command.toLatin1().constData())->trigger();
        QCOMPARE(work_->keepPaperWhite, paperWhite);
        QCOMPARE(work_->keepLightness, lightness);
        QCOMPARE(work_->applySmoothing, smoothing);
        const int values[3] = {paperWhite, lightness, smoothing};
        for (int pair = 0; pair < 3; ++pair) {
            // The actions lie in the same pairs as the values, "on" at 2 * pair and "off" right
            // after it. For lightness, pair 1, these are indexes 2 and 3, and exactly one of the
            // two must be checked.
            const auto& actions = View()->PreferenceActions();
            QCOMPARE(actions[static_cast<size_t>(2 * pair)]->isChecked(), values[pair] == 1);
            QCOMPARE(actions[static_cast<size_t>(2 * pair + 1)]->isChecked(), values[pair] == 0);
        }
    }

    void confirmedQuickDialogEnablesChoose() {
        AnswerQuickDialog("button1");
        QCOMPARE(Text("edit1004"), QString::fromUtf8(ModeName(kModeQuick)));
        QVERIFY(Button("button1003")->isEnabled());
        QVERIFY(!Button("button1007")->isEnabled());
        QCOMPARE(work_->adjustMode, kModeQuick);
    }

    void cancelledModeDialogEmptiesFormAfterChoice() {
        AnswerQuickDialog("button1");
        Choose(profile_);
        QCOMPARE(Text("edit1008"), QStringLiteral("printer.icc"));
        QVERIFY(Button("button1007")->isEnabled());

        // Cancelling does not bring back the mode confirmed before. It clears both the mode and
        // the chosen profile, so the two buttons go off together.
        AnswerQuickDialog("button2");
        QCOMPARE(Text("edit1004"), QString());
        QCOMPARE(Text("edit1008"), QString());
        QVERIFY(!Button("button1003")->isEnabled());
        QVERIFY(!Button("button1007")->isEnabled());
    }

    // New settings confirmed after Choose Profile: the chosen profile is corrected again at
    // once, so what Generate Profile writes is what the form says.
    void confirmedModeDialogAfterChoiceCorrectsAgain() {
        AnswerQuickDialog("button1");
        Choose(profile_);
        // Created after the first Choose, so that correction is not counted. The one signal
        // expected comes from confirming the dialog; the two radio buttons clicked inside it must
        // not start corrections of their own.
        QSignalSpy finished(View(), &CVellicorView::correctionFinished);
        AnswerQuickDialog("button1", [](CQuickModeDlg* dialog) {
            Click(dialog, "radio1012");
            Click(dialog, "radio1021");
        });
        QCOMPARE(work_->quickHueAngle, 40.0f);
        QCOMPARE(finished.count(), 1);
        QVERIFY(Button("button1007")->isEnabled());
        QCOMPARE(Text("edit1008"), QStringLiteral("printer.icc"));
        QCOMPARE(Text("edit1004"), QString::fromUtf8(ModeName(kModeQuick)));

        const std::string written = Generate("out.icm");
        QVERIFY(prompts_->errors.isEmpty());
        QCOMPARE(ProfileWithoutDate(written),
                 ProfileWithoutDate(Reference("out.icm", [](AdjustWork* work) {
                     SetQuickHue(work, QuickHue::Red);
                     SetQuickLevel(work, 3);
                 })));
    }

    // Another mode after Choose Profile corrects the same profile in that mode, warning and
    // all, exactly as a fresh Choose Profile would.
    void modeChangedAfterChoiceCorrectsInTheNewMode() {
        AnswerQuickDialog("button1");
        Choose(profile_);
        modeDialogs_.Answer(kModeSpot, [this](QWidget*) {
            SetUpStrongSpot(work_, spot_);
            return true;
        });
        ModalAnswer<CStrongAdjustDlg> warning(
            [](CStrongAdjustDlg* dialog) { Click(dialog, "button2"); });
        Click(View(), "button1002");
        QVERIFY(warning.Answered());
        QCOMPARE(Text("edit1004"), QString::fromUtf8(ModeName(kModeSpot)));
        QCOMPARE(Text("edit1008"), QStringLiteral("printer.icc"));
        QVERIFY(Button("button1007")->isEnabled());

        const std::string written = Generate("spot.icm");
        ScriptedAnswer no(false);
        QCOMPARE(ProfileWithoutDate(written),
                 ProfileWithoutDate(Reference(
                     "spot.icm", [](AdjustWork* work) { work->adjustMode = kModeSpot; }, &no)));
    }

    // A correction made again that fails leaves nothing to generate.
    void failedCorrectionAgainTurnsGenerateOff() {
        AnswerQuickDialog("button1");
        Choose(profile_);
        // The file is spoilt after it was chosen. The next correction still notices, because it
        // reads the profile from disk again and does not go on from the tables in memory.
        QVERIFY(fixtures::WriteBytesToFile(profile_, {'g', 'o', 'n', 'e'}));
        Command("command32775")->trigger();
        QCOMPARE(prompts_->errors,
                 QStringList({"Error: Can not read the file. Please check the file."}));
        QVERIFY(!Button("button1007")->isEnabled());
        QCOMPARE(Text("edit1008"), QString());
        QCOMPARE(Frame()->windowTitle(), QStringLiteral("VARNO Vellicor"));
        // Nothing is chosen any more: another preference does not try again.
        Command("command32776")->trigger();
        QCOMPARE(prompts_->errors.size(), 1);
    }

    void modeTextShowsWhileItsDialogRuns() {
        QString shownDuringDialog;
        modeDialogs_.Answer(kModeAccurate, [&](QWidget*) {
            shownDuringDialog = Text("edit1004");
            return true;
        });
        Click(View(), "button1001");
        QCOMPARE(shownDuringDialog, QString::fromUtf8(ModeName(kModeAccurate)));
        QCOMPARE(Text("edit1004"), QString::fromUtf8(ModeName(kModeAccurate)));
        QVERIFY(Button("button1003")->isEnabled());
    }

    void modeWithoutItsDialogCountsAsCancelled() {
        AnswerQuickDialog("button1");
        modeDialogs_.Answer(kModeSpot, nullptr);
        Click(View(), "button1002");
        QCOMPARE(Text("edit1004"), QString());
        QVERIFY(!Button("button1003")->isEnabled());
    }

    void choosingTwiceDoesNotAccumulate() {
        AnswerQuickDialog("button1", [](CQuickModeDlg* dialog) {
            Click(dialog, "radio1010");
            Click(dialog, "radio1021");
        });
        Choose(profile_);
        const std::string once = Generate("once.icm");
        // The second choice must start from the profile's own tables. If it went on from the
        // adjusted ones, the shift would be applied twice and the two outputs would differ.
        Choose(profile_);
        const std::string twice = Generate("twice.icm");
        const auto expected = Reference("once.icm", [](AdjustWork* work) {
            SetQuickHue(work, QuickHue::Magenta);
            SetQuickLevel(work, 3);
        });
        QCOMPARE(ProfileWithoutDate(once), ProfileWithoutDate(expected));
        // Only the description (the file's name) tells the two outputs apart.
        QVERIFY(Tables(twice) == Tables(once));
        // Guards the comparison above, which would also hold if no correction had been made at
        // all.
        QVERIFY(Tables(once) != Tables(profile_));
    }

    void preferenceChangedAfterChooseCorrectsAgain() {
        AnswerQuickDialog("button1", [](CQuickModeDlg* dialog) { Click(dialog, "radio1028"); });
        Choose(profile_);
        // Counts from after the first correction. Three changed settings give three signals; the
        // repeated 32775 must not add a fourth.
        QSignalSpy finished(View(), &CVellicorView::correctionFinished);
        Command("command32772")->trigger();
        Command("command32773")->trigger();
        Command("command32775")->trigger();
        // The check already in place changes nothing, and corrects nothing again.
        Command("command32775")->trigger();
        QCOMPARE(finished.count(), 3);
        const std::string written = Generate("out.icm");
        const std::string expected = Reference("out.icm", [](AdjustWork* work) {
            SetQuickLightness(work, 3);
            work->keepPaperWhite = 0;
            work->keepLightness = 1;
            work->applySmoothing = 1;
        });
        QCOMPARE(ProfileWithoutDate(written), ProfileWithoutDate(expected));
    }

    // After a save the tables belong to the file: Generate Profile waits for the next
    // correction instead of failing with a message about saving.
    void generateAfterASaveWaitsForTheNextChoice() {
        AnswerQuickDialog("button1");
        Choose(profile_);
        const std::string first = Generate("first.icm");
        QVERIFY(prompts_->errors.isEmpty());
        // The button goes off while the profile's name stays in its field, so the form still shows
        // what was saved. Choosing again is what brings the button back.
        QVERIFY(!Button("button1007")->isEnabled());
        QCOMPARE(Text("edit1008"), QStringLiteral("printer.icc"));
        QVERIFY(
            Frame()->statusBar()->currentMessage().contains(QDir::toNativeSeparators(Q(first))));

        Choose(profile_);
        QVERIFY(Button("button1007")->isEnabled());
        // The message about the saved file belongs to the earlier output, and the new choice has
        // to remove it.
        QVERIFY(Frame()->statusBar()->currentMessage().isEmpty());
        const std::string second = Generate("second.icm");
        QVERIFY(prompts_->errors.isEmpty());
        QVERIFY(Tables(second) == Tables(first));
    }

    // A profile with one table that cannot be adjusted is still adjusted; the status bar says
    // which table was kept and why, until the next correction adjusts every table.
    void aTableThatCannotBeAdjustedIsNamedInTheStatusBar() {
        fixtures::GeneratorOptions options;
        options.tableType = fixtures::TableType::kLut16;
        options.gridPoints = 5;
        options.nonMonotoneOutput = true;
        options.nonMonotoneTable = 1;
        const std::string turning = dir_->File("turning.icc");
        QVERIFY(fixtures::WriteBytesToFile(turning, fixtures::GenerateProfile(options)));
        AnswerQuickDialog("button1");
        Choose(turning);
        QVERIFY(prompts_->errors.isEmpty());
        QVERIFY(Button("button1007")->isEnabled());
        const QString message = Frame()->statusBar()->currentMessage();
        QVERIFY2(message.startsWith(QStringLiteral("A2B1 kept unchanged: its output curve 1 is "
                                                   "not monotone")),
                 qPrintable(message));

        Choose(profile_);
        QVERIFY(Frame()->statusBar()->currentMessage().isEmpty());
    }

    // A real profile's tags computed from its old tables are left out on save; the status
    // bar says so and its tip names each with its reason.
    void tagsLeftOutOnSaveAreNamedInTheStatusBar() {
        const std::string real = "/usr/share/scribus/profiles/ISOcoated_v2_300_bas.icc";
        if (!std::filesystem::exists(real)) {
            QSKIP("scribus-data is not installed");
        }
        AnswerQuickDialog("button1", [](CQuickModeDlg* dialog) {
            for (const char* name : {"radio1007", "radio1010", "radio1020", "radio1024"}) {
                Click(dialog, name);
            }
        });
        Choose(real);
        QVERIFY(prompts_->errors.isEmpty());
        Generate("adjusted.icm");
        QVERIFY(prompts_->errors.isEmpty());
        QVERIFY2(Frame()->statusBar()->currentMessage().endsWith(QStringLiteral("(tags left out)")),
                 qPrintable(Frame()->statusBar()->currentMessage()));
        const QString tip = Frame()->statusBar()->toolTip();
        QVERIFY2(tip.contains(QStringLiteral("gamt: left out: it gives the gamut")),
                 qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("targ: kept")), qPrintable(tip));
    }

    // The save dialog asks before replacing a file that exists; it does not ask about a link
    // to nothing, so the file that link names is not written.
    void generateReplacesOnlyWhatTheDialogAskedAbout() {
        AnswerQuickDialog("button1", [](CQuickModeDlg* dialog) { Click(dialog, "radio1028"); });
        Choose(profile_);
        QVERIFY(fixtures::WriteBytesToFile(dir_->File("out.icm"), {'o', 'l', 'd'}));
        const std::string written = Generate("out.icm");
        QVERIFY(prompts_->errors.isEmpty());
        QVERIFY(Tables(written) != Tables(profile_));

        Choose(profile_);
        // The link's target is relative and so means a file in the same folder, which does not
        // exist. Writing through the link would create it.
        std::filesystem::create_symlink("missing.icm", dir_->File("dangling.icm"));
        Generate("dangling.icm");
        QCOMPARE(prompts_->errors.size(), 1);
        // exists() follows links, so the target is checked by its own name here, and the next line
        // checks that the link itself was not replaced.
        QVERIFY(!std::filesystem::exists(dir_->File("missing.icm")));
        QVERIFY(std::filesystem::is_symlink(dir_->File("dangling.icm")));
    }

    void unreadableProfileIsReported() {
        AnswerQuickDialog("button1");
        // A good profile is chosen first, so that the failure has a name and an enabled Generate
        // button to clear. Without it the later checks would pass on a form that had been empty
        // from the start.
        Choose(profile_);
        QVERIFY(Button("button1007")->isEnabled());
        const std::string broken = dir_->File("broken.icc");
        QVERIFY(fixtures::WriteBytesToFile(broken, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'I', 'C'}));
        Choose(broken);
        QCOMPARE(prompts_->errors,
                 QStringList({"Error: Can not read the file. Please check the file."}));
        // The busy cursor has to be taken back before the box opens, not after it; ShowError()
        // notes the cursor at the moment it is called.
        QVERIFY(!prompts_->overrideCursorAtError);
        QCOMPARE(Text("edit1008"), QString());
        QVERIFY(!Button("button1007")->isEnabled());
        QVERIFY(Button("button1003")->isEnabled());
    }

    // One line on the form says what Choose Profile will do.
    void settingsLineShowsTheSettingsInForce() {
        auto* line = Child<QLabel>(View(), "settingsLine");
        QVERIFY(line != nullptr);
        QCOMPARE(line->toolTip(), QStringLiteral("white kept, lightness free, no smoothing"));
        AnswerQuickDialog("button1", [](CQuickModeDlg* dialog) {
            Click(dialog, "radio1006");
            Click(dialog, "radio1012");
            Click(dialog, "radio1021");
            Click(dialog, "radio1023");
        });
        Command("command32775")->trigger();
        QCOMPARE(line->toolTip(),
                 QStringLiteral("Quick: Bright, Red +3, lightness -2; white kept, lightness free, "
                                "smoothing"));
        QVERIFY(!line->text().isEmpty());
        QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) <= line->width());
        QVERIFY(line->geometry().bottom() < View()->height());
        QVERIFY(line->geometry().top() > Button("button1007")->geometry().bottom());

        modeDialogs_.Answer(kModeAccurate, [this](QWidget*) {
            work_->adjustMode = kModeAccurate;
            work_->accuratePatchCount = 5;
            return true;
        });
        Click(View(), "button1001");
        QVERIFY(line->toolTip().startsWith(QStringLiteral("Accurate: 5 rows; ")));
        modeDialogs_.Answer(kModeChart, [this](QWidget*) {
            work_->adjustMode = kModeChart;
            work_->chartPatches.resize(3);
            return true;
        });
        Click(View(), "button1010");
        QVERIFY(line->toolTip().startsWith(QStringLiteral("Chart: 3 patches; ")));
        AnswerQuickDialog("button2");
        QCOMPARE(line->toolTip(), QStringLiteral("white kept, lightness free, smoothing"));
    }

    // The title names the chosen profile; a name too long for its field is shortened there,
    // with the whole path in the field's tooltip.
    void titleAndFieldNameTheChosenProfile() {
        const std::string longPath = dir_->File(std::string(100, 'n') + " printer.icc");
        std::filesystem::copy_file(profile_, longPath);
        AnswerQuickDialog("button1");
        Choose(profile_);
        QCOMPARE(Frame()->windowTitle(), QStringLiteral("printer.icc - VARNO Vellicor"));
        Choose(longPath);
        auto* field = Child<QLineEdit>(View(), "edit1008");
        QVERIFY(field->text().contains(QChar(0x2026)));
        QVERIFY(field->text().endsWith(QStringLiteral("printer.icc")));
        QVERIFY(field->fontMetrics().horizontalAdvance(field->text()) < field->width());
        QCOMPARE(field->toolTip(), QDir::toNativeSeparators(Q(longPath)));
        QVERIFY(Frame()->windowTitle().startsWith(QString(100, QLatin1Char('n'))));

        Frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Frame(), kGuardMs));
        QTest::keyClick(Frame(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(Frame()->windowTitle(), QStringLiteral("VARNO Vellicor"));
        QCOMPARE(field->toolTip(), QString());
    }

    // A profile dropped on the window goes the way Choose Profile goes, once a mode is set.
    void droppedProfileIsChosen() {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(Q(profile_))});
        // Sends the drag as an event straight to the frame and reports whether it was accepted.
        // The same drag is refused while no mode is set and accepted after the quick dialog is
        // confirmed.
        const auto drag = [&] {
            QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(Frame(), &enter);
            return enter.isAccepted();
        };
        QVERIFY(!drag());
        AnswerQuickDialog("button1", [](CQuickModeDlg* dialog) { Click(dialog, "radio1010"); });
        QVERIFY(drag());
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(Frame(), &drop);
        // The dropped file takes the place of a name from the file dialog, so that dialog must not
        // have been asked.
        QCOMPARE(prompts_->openAsked, 0);
        QCOMPARE(Text("edit1008"), QStringLiteral("printer.icc"));
        QVERIFY(Button("button1007")->isEnabled());
        const std::string written = Generate("dropped.icm");
        QCOMPARE(ProfileWithoutDate(written),
                 ProfileWithoutDate(Reference("dropped.icm", [](AdjustWork* work) {
                     SetQuickHue(work, QuickHue::Magenta);
                 })));
    }

    // A large profile is corrected off the interface thread: the window's event loop goes on
    // meanwhile (it paints and shows progress), and what would change or release the record
    // (closing, choosing another profile) waits for the correction instead of racing it.
    void correctionLeavesTheWindowAlive() {
        fixtures::GeneratorOptions options;
        options.gridPoints = 25;
        options.tableType = fixtures::TableType::kLut16;
        profile_ = dir_->File("large.icc");
        QVERIFY(fixtures::WriteBytesToFile(profile_, fixtures::GenerateProfile(options)));
        AnswerQuickDialog("button1");

        // The correction is held in the pool's queue behind a task of the test's own until the
        // window's first tick has asked to close and to choose: however fast the machine, those
        // questions come while the correction is still to be done.
        QThreadPool* pool = QThreadPool::globalInstance();
        const int poolThreads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        QSemaphore held;
        pool->start([&held] { held.acquire(); });
        int ticks = 0;
        bool closed = true;
        bool couldChoose = true;
        QTimer tick;
        tick.setInterval(0);
        connect(&tick, &QTimer::timeout, [&] {
            if (ticks++ == 0) {
                closed = Frame()->close();
                couldChoose = View()->CanChooseProfile();
                held.release();
            }
        });
        tick.start();
        Choose(profile_);
        tick.stop();
        pool->setMaxThreadCount(poolThreads);
        QVERIFY(ticks > 0);
        QVERIFY(!closed);
        QVERIFY(!couldChoose);
        QVERIFY(Frame()->isVisible());
        QVERIFY(View()->CanChooseProfile());
        QVERIFY(Button("button1007")->isEnabled());
        const std::string written = Generate("large.icm");
        QCOMPARE(ProfileWithoutDate(written), ProfileWithoutDate(Reference("large.icm")));
    }

    // Four different faults share the one message; the box's details say which it was.
    void unreadableProfileNamesItsCause_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("cause");
        QTest::newRow("text file") << 0 << "";
        QTest::newRow("RGB profile") << 1 << "'RGB', not 'CMYK'";
        QTest::newRow("XYZ in 8-bit tables") << 2 << "an 8-bit table has no encoding of XYZ";
        QTest::newRow("no A2B tables") << 3 << "no A2B0 table";
    }

    void unreadableProfileNamesItsCause() {
        QFETCH(int, fault);
        QFETCH(QString, cause);
        std::vector<uint8_t> bytes;
        if (fault == 0) {
            const std::string text = "This is a note about printers, not a profile.\n";
            bytes.assign(text.begin(), text.end());
        } else {
            fixtures::GeneratorOptions options;
            if (fault == 2) {
                options.pcs = IccSignature("XYZ ");
            }
            bytes = fixtures::GenerateProfile(options);
            if (fault == 1) {
                // Bytes 16 to 19 of an ICC header hold the colour space signature. Changing them
                // makes the profile claim RGB while the rest of the file stays as generated.
                std::copy_n("RGB ", 4, bytes.begin() + 16);
            }
            if (fault == 3) {
                // The A2B tags renamed to private ones: the tables are there, under other names.
                const uint32_t count = uint32_t{bytes[128]} << 24 | uint32_t{bytes[129]} << 16 |
                                       uint32_t{bytes[130]} << 8 | bytes[131];
                for (size_t tag = 0; tag < count; ++tag) {
                    // The ICC tag table has its count in the four bytes at 128, high byte first,
                    // and then entries of 12 bytes from 132 that begin with the signature. The
                    // third entry, tag 2, starts at 132 + 24 = 156.
                    auto signature = bytes.begin() + 132 + static_cast<long>(12 * tag);
                    if (std::equal(signature, signature + 3, "A2B")) {
                        // Three characters are replaced and the fourth is kept, so A2B0 becomes
                        // vlc0 and the renamed tags stay distinct.
                        std::copy_n("vlc", 3, signature);
                    }
                }
            }
        }
        const std::string path = dir_->File("faulty.icc");
        QVERIFY(fixtures::WriteBytesToFile(path, bytes));
        AnswerQuickDialog("button1");
        Choose(path);
        QCOMPARE(prompts_->errors,
                 QStringList({"Error: Can not read the file. Please check the file."}));
        // A box with details is recorded in both lists, so one fault has to give exactly one error
        // and one detail.
        QCOMPARE(prompts_->details.size(), 1);
        const QString detail = prompts_->details.first();
        QVERIFY2(detail.startsWith(QStringLiteral("faulty.icc: ")), qPrintable(detail));
        QVERIFY2(detail.size() > QStringLiteral("faulty.icc: ").size(), qPrintable(detail));
        QVERIFY2(detail.contains(cause), qPrintable(detail));
        // The box tells the same cause as the command line.
        QVERIFY2(detail.endsWith(Q(work_->lastError)), qPrintable(detail));
    }

    // Quit and Ctrl+N ask before an adjusted profile that was never saved is thrown away.
    void unsavedProfileIsAskedAbout_data() {
        QTest::addColumn<bool>("quit");
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<bool>("written");
        for (bool quit : {true, false}) {
            const char* key = quit ? "quit " : "new ";
            // The choice travels through the table as an int and is cast back in the test. The
            // last two columns say whether the command goes on and whether the file gets written.
            QTest::addRow("%scancel", key) << quit << int(SaveChoice::kCancel) << false << false;
            QTest::addRow("%sdiscard", key) << quit << int(SaveChoice::kDiscard) << true << false;
            QTest::addRow("%ssave", key) << quit << int(SaveChoice::kSave) << true << true;
        }
    }

    void unsavedProfileIsAskedAbout() {
        QFETCH(bool, quit);
        QFETCH(int, choice);
        QFETCH(bool, goesOn);
        QFETCH(bool, written);
        AnswerQuickDialog("button1");
        Choose(profile_);
        prompts_->saveChoices = {static_cast<SaveChoice>(choice)};
        const std::string path = dir_->File("kept.icm");
        prompts_->saveAnswers << Q(path);
        Frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Frame(), kGuardMs));
        QTest::keyClick(Frame(), quit ? Qt::Key_Q : Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(prompts_->saveQuestions.size(), 1);
        QCOMPARE(std::filesystem::exists(path), written);
        if (quit) {
            QCOMPARE(Frame()->isVisible(), !goesOn);
        } else {
            QCOMPARE(prompts_->versionBoxes, goesOn ? 2 : 1);
            QCOMPARE(Button("button1003")->isEnabled(), !goesOn);
        }
    }

    void nothingIsAskedOnceTheProfileIsSaved() {
        AnswerQuickDialog("button1");
        Choose(profile_);
        Generate("out.icm");
        Frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Frame(), kGuardMs));
        QTest::keyClick(Frame(), Qt::Key_N, Qt::ControlModifier);
        QTest::keyClick(Frame(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(prompts_->saveQuestions.isEmpty());
        QVERIFY(!Frame()->isVisible());
    }

    // A profile whose full path is longer than the 255 bytes other platforms allow is taken
    // whole; a path longer than Linux allows is refused, never cut.
    void pathsAsLongAsLinuxAllowsAreTaken() {
        std::filesystem::path deep = dir_->path();
        for (char c : {'a', 'b', 'c'}) {
            deep /= std::string(90, c);
        }
        std::filesystem::create_directories(deep);
        const std::string path = (deep / "printer.icc").string();
        QVERIFY(path.size() > 255);
        std::filesystem::copy_file(profile_, path);
        AnswerQuickDialog("button1");
        Choose(path);
        QVERIFY(prompts_->errors.isEmpty());
        QCOMPARE(std::string(work_->inputPath.data()), path);
        QVERIFY(Button("button1007")->isEnabled());

        const std::string overlong = path + "/" + std::string(PATH_MAX, 'x') + ".icc";
        Choose(overlong);
        QCOMPARE(prompts_->errors,
                 QStringList({"Error: Can not read the file. Please check the file."}));
        QCOMPARE(work_->inputPath[0], '\0');
        QVERIFY(!Button("button1007")->isEnabled());
    }

    void failedCorrectionIsReported() {
        AnswerQuickDialog("button1");
        // A record the quick correction refuses: no curve has an exponent of zero.
        work_->quickLightnessGamma = 0.0f;
        // The exponent was put into the record after the dialog closed, so it reaches the
        // correction as it is. The profile itself is readable, hence the message about the tables
        // and not the one about the file.
        Choose(profile_);
        QCOMPARE(prompts_->errors,
                 QStringList({"Error: Can not adjust the tables A2B0, A2B1, A2B2."}));
        QVERIFY(!prompts_->overrideCursorAtError);
        QVERIFY(!Button("button1007")->isEnabled());
        QCOMPARE(Text("edit1008"), QString());
    }

    void generateProposesNameAndReportsFailure() {
        AnswerQuickDialog("button1");
        Choose(profile_);
        // Debian's profiles end in .icc: the first entry shows both endings.
        QCOMPARE(prompts_->openFilters, QStringList({"*.icc, *.icm (*.icc *.icm)", "*.icm (*.icm)",
                                                     "*.icc (*.icc)", "*.* (*)"}));

        // The folder in this path does not exist, so the save itself fails although a name was
        // given.
        prompts_->saveAnswers << Q(dir_->File("missing-folder/out.icm"));
        Click(View(), "button1007");
        // The proposal is the chosen profile's folder and base name, a space and the day as six
        // digits, without an ending; the suffix is passed separately.
        QCOMPARE(prompts_->proposed, Q(dir_->File("printer ")) +
                                         QDate::currentDate().toString(QStringLiteral("yyMMdd")));
        QCOMPARE(prompts_->defaultSuffix, QStringLiteral("icm"));
        QCOMPARE(prompts_->saveFilters, QStringList({"*.icm (*.icm)", "*.icc (*.icc)"}));
        QCOMPARE(prompts_->errors, QStringList({"Error: Can not save Profile."}));
        QCOMPARE(prompts_->details.size(), 1);
        QVERIFY(!prompts_->details.first().isEmpty());
        // A failed save leaves the corrected tables usable, so the button stays on for another
        // try. A successful save turns it off.
        QVERIFY(Button("button1007")->isEnabled());

        // Cancelling the save dialog writes nothing and says nothing.
        const auto files = dir_->FileCount();
        // The script has no name left and returns an empty one, which counts as cancelling. The
        // file count and the single earlier error must both stay as they are.
        Click(View(), "button1007");
        QCOMPARE(dir_->FileCount(), files);
        QCOMPARE(prompts_->errors.size(), 1);
    }

    void keyPressLeavesModeAlone() {
        modeDialogs_.Answer(kModeAccurate, [](QWidget*) { return true; });
        Click(View(), "button1001");
        View()->setFocus();
        QTest::keyClick(View(), Qt::Key_A);
        QTest::keyClick(Button("button1003"), Qt::Key_Z);
        QCOMPARE(Text("edit1004"), QString::fromUtf8(ModeName(kModeAccurate)));
    }

    void ctrlNStartsOverAndCtrlOCtrlSAreUnbound() {
        AnswerQuickDialog("button1");
        Choose(profile_);
        Command("command32775")->trigger();
        Frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Frame(), kGuardMs));

        QTest::keyClick(Frame(), Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(Frame(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(prompts_->openAsked, 1);
        QCOMPARE(prompts_->saveAsked, 0);
        QVERIFY(Button("button1007")->isEnabled());

        QTest::keyClick(Frame(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(prompts_->versionBoxes, 2);
        QCOMPARE(Text("edit1004"), QString());
        QCOMPARE(Text("edit1008"), QString());
        QVERIFY(!Button("button1003")->isEnabled());
        QVERIFY(!Button("button1007")->isEnabled());
        QCOMPARE(work_->applySmoothing, 0);
        QVERIFY(Command("command32776")->isChecked());
    }

    void aboutShowsVersionBoxAndQuitCloses() {
        Command("command57664")->trigger();
        QCOMPARE(prompts_->versionBoxes, 2);
        Frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Frame(), kGuardMs));
        QTest::keyClick(Frame(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!Frame()->isVisible());
    }

    void strongSpotIsAskedDuringChoose_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("reduce");
        QTest::newRow("Yes") << "button1" << true;
        QTest::newRow("No") << "button2" << false;
    }

    void strongSpotIsAskedDuringChoose() {
        QFETCH(QString, button);
        QFETCH(bool, reduce);
        modeDialogs_.Answer(kModeSpot, [this](QWidget*) {
            SetUpStrongSpot(work_, spot_);
            return true;
        });
        Click(View(), "button1002");
        QCOMPARE(Text("edit1004"), QString::fromUtf8(ModeName(kModeSpot)));

        QStringList shown;
        bool arrowCursor = false;
        ModalAnswer<CStrongAdjustDlg> warning([&](CStrongAdjustDlg* dialog) {
            for (const char* name : {"edit1008", "edit1082", "edit1005", "edit1006", "edit1007"}) {
                shown << Child<QLineEdit>(dialog, name)->text();
            }
            arrowCursor = QApplication::overrideCursor() != nullptr &&
                          QApplication::overrideCursor()->shape() == Qt::ArrowCursor;
            Click(dialog, button.toLatin1().constData());
        });
        Choose(profile_);
        QVERIFY(warning.Answered());
        // The warning lived for that run only: the session keeps no pointer to it.
        QCOMPARE(session_->strongPrompt, nullptr);
        // The spot of row 2 is the first complete one: number 1.
        QCOMPARE(shown, QStringList({"1", "0", "100", "100", "0"}));
        QVERIFY(arrowCursor);
        QVERIFY(prompts_->errors.isEmpty());
        QVERIFY(Button("button1007")->isEnabled());

        const std::string written = Generate("spot.icm");
        ScriptedAnswer same(reduce);
        ScriptedAnswer other(!reduce);
        const auto spotMode = [](AdjustWork* work) { work->adjustMode = kModeSpot; };
        QCOMPARE(ProfileWithoutDate(written),
                 ProfileWithoutDate(Reference("spot.icm", spotMode, &same)));
        QVERIFY(Tables(written) != Tables(Reference("other.icm", spotMode, &other)));
        QCOMPARE(same.asked, 1);
    }
};

}  // namespace vellicor

// Supplies main() with a QApplication and runs the class's slots. The generated .moc file has to
// be included here because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(vellicor::MainWindowTest)
#include "MainWindowTest.moc"
