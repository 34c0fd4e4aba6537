// Accurate and spot-colour modes walked in the window from the mode button to the saved
// profile, measuring with the simulated instrument's panel; each profile written is the one
// the command line writes from the data file the dialog saved.

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <array>
#include <filesystem>
#include <memory>

#include "fixtures/ProfileGenerator.h"
#include "fixtures/TempDir.h"
#include "gui/AccurateModeDlg.h"
#include "gui/GuiTestSupport.h"
#include "gui/MainFrm.h"
#include "gui/MeasurementDlgSupport.h"
#include "gui/SpotColorDlg.h"
#include "gui/StrongAdjustDlg.h"
#include "gui/VellicorApp.h"
#include "gui/VellicorView.h"
#include "workflow/AdjustSession.h"

namespace vellicor {

using guitest::Child;
using guitest::Click;
using guitest::MeasureWithPanel;
using guitest::ModalAnswer;
using guitest::Patch;
using guitest::ProfileWithoutDate;

namespace {

// The dialog's work may take a while with 200 ms polls; the answer must not be cut short.
constexpr int kDialogTimeoutMs = 60000;

// One row of the spot dialog. The inks are text because the test types them as key strokes into
// the edit fields; the three triples are L, a, b readings for the row's target, printer and
// adjusted patches. In the second row the adjusted reading {52, 2, -1} still lies 2, 1 and -3
// short of the target {54, 3, -4}.
struct Spot {
    std::array<const char*, 4> cmyk;
    std::array<double, 3> target;
    std::array<double, 3> printer;
    std::array<double, 3> adjusted;
};

// One mild spot and two the engine finds strong on a second pass.
constexpr std::array<Spot, 3> kSpots{{
    {{"10", "10", "10", "10"}, {51, 0, 0}, {50, 0, 0}, {50.5, 0, 0}},
    {{"30", "40", "0", "0"}, {54, 3, -4}, {50, 0, 0}, {52, 2, -1}},
    {{"0", "100", "100", "0"}, {48, 70, 50}, {50, 60, 40}, {49, 63, 42}},
}};

// Answers every strong-adjustment warning while it lives, counting them.
class WarningAnswers {
  public:
    // Takes the object name of the button to click. Only the pointer is kept, so the string must
    // outlive this object, as the literals passed here do.
    explicit WarningAnswers(const char* button) : button_(button) {
        timer_.setInterval(10);
        // The generating click does not return while a warning is open, so the answer has to come
        // from a timer that the dialog's own event loop keeps running. The connection ends with
        // timer_, a member, so the captured this cannot dangle.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // The prompt shows one dialog again for each question: every tick that finds it
            // open is a question not yet answered, as the answer closes it at once.
            auto* dialog = qobject_cast<CStrongAdjustDlg*>(QApplication::activeModalWidget());
            // The cast gives null when no modal window is open or when it is of another type, so
            // other dialogs are neither clicked nor counted.
            if (dialog != nullptr && dialog->isVisible()) {
                ++count_;
                Click(dialog, button_);
            }
        });
        timer_.start();
    }
    int Count() const { return count_; }

  private:
    const char* button_;
    QTimer timer_;
    int count_ = 0;
};

}  // namespace

// QTest runs the private slots: initTestCase once, then init and cleanup around each test. Every
// test therefore gets its own folder, session, simulator and window.
class MeasuringRoadTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<fixtures::TempDir> dir_;
    std::unique_ptr<AdjustSession> session_;
    // Borrowed from session_, as is spot_: both are valid only until the next init replaces the
    // session.
    AdjustWork* work_ = nullptr;
    SpotSheetState* spot_ = nullptr;
    guitest::ScriptedPrompts prompts_;
    std::unique_ptr<CVellicorApp> app_;
    std::string profile_;

    CVellicorView* View() const { return app_->MainFrame()->View(); }
    QPushButton* Button(const char* name) const { return Child<QPushButton>(View(), name); }

    // Clicks the patch first to select the cell that the next reading fills, then measures and
    // waits until the simulator has no press pending, so calls can follow one another directly.
    static void MeasureCell(CMeasurementDlg* dialog, int patchId,
                            const std::array<double, 3>& lab) {
        QTest::mouseClick(Patch(dialog, patchId), Qt::LeftButton);
        MeasureWithPanel(dialog, lab[0], lab[1], lab[2]);
    }

    // Chooses the profile and generates the adjusted one, returning the path it was told to save
    // to. Each file answer is queued before the click that asks for it. The path comes back even
    // if generating failed, so callers also check prompts_.errors.
    std::string ChooseAndGenerate(const std::string& name) {
        prompts_.openAnswers << QString::fromStdString(profile_);
        Click(View(), "button1003");
        const std::string path = dir_->File(name);
        prompts_.saveAnswers << QString::fromStdString(path);
        Click(View(), "button1007");
        return path;
    }

    // Runs the command line on the same source profile and returns the output path, or an empty
    // string if it fails, does not start or takes over a minute. The arguments come first, as in:
    // accurate --data accurate.txt, then the profile, -o and the output.
    std::string Cli(const QStringList& arguments, const std::string& name) {
        // The same file name in a folder of its own: the name goes into the description.
        std::filesystem::create_directories(dir_->path() / "cli");
        const std::string output = (dir_->path() / "cli" / name).string();
        QProcess cli;
        cli.start(QStringLiteral(VELLICOR_CLI),
                  arguments + QStringList{QString::fromStdString(profile_), "-o",
                                          QString::fromStdString(output)});
        if (!cli.waitForFinished(60000) || cli.exitCode() != 0) {
            qWarning("%s", cli.readAllStandardError().constData());
            return {};
        }
        return output;
    }

  private slots:
    // The window remembers its place on closing: in the tests' own settings, not the user's.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init() {
        dir_ = std::make_unique<fixtures::TempDir>();
        profile_ = dir_->File("Studio Printer.icc");
        QVERIFY(fixtures::WriteBytesToFile(profile_, fixtures::GenerateProfile({})));
        session_ = AdjustSession::Create();
        work_ = &session_->work;
        spot_ = &session_->spot;
        prompts_ = guitest::ScriptedPrompts();
        guitest::FreshSimulator();
        // The app gets plain pointers to the session and the prompts, so both must be set up
        // before it and outlive it.
        app_ = std::make_unique<CVellicorApp>(session_.get(), &prompts_);
        QVERIFY(app_->InitInstance());
    }

    void cleanup() {
        // The window goes first, while the session and the instrument driver it works with still
        // exist.
        app_.reset();
        SetActiveInstrumentDriver(nullptr);
    }

    void accurateModeFromMeasuringToTheSavedProfile() {
        const std::string data = dir_->File("accurate.txt");
        // Set up before the click on button1001, since that click opens the dialog and the lambda
        // has to work inside it.
        ModalAnswer<CAccurateModeDlg> measuring(
            [&](CAccurateModeDlg* dialog) {
                MeasureCell(dialog, 1048, {60, 20, 10});  // Target rows 0, 1
                MeasureCell(dialog, 1051, {45, -10, -25});
                MeasureCell(dialog, 1049, {58, 14, 16});  // Printer rows 0, 1
                MeasureCell(dialog, 1052, {47, -4, -20});
                prompts_.saveAnswers << QString::fromStdString(data);
                Click(dialog, "button1");
            },
            kDialogTimeoutMs);
        Click(View(), "button1001");
        QVERIFY(measuring.Answered());
        QCOMPARE(prompts_.errors, QStringList());
        QVERIFY(Button("button1003")->isEnabled());
        QCOMPARE(work_->accuratePatchCount, 2);

        const std::string written = ChooseAndGenerate("accurate.icm");
        QCOMPARE(prompts_.errors, QStringList());
        const std::string expected =
            Cli({"accurate", "--data", QString::fromStdString(data)}, "accurate.icm");
        QVERIFY(!expected.empty());
        QCOMPARE(ProfileWithoutDate(written), ProfileWithoutDate(expected));
        // Guards against an empty success: two files that both merely copied the source profile
        // would pass the comparison above.
        QVERIFY(ProfileWithoutDate(written) != ProfileWithoutDate(profile_));
    }

    void spotSecondPassAsksOncePerStrongSpotAndItsAnswerCounts() {
        const std::string data = dir_->File("spot.txt");
        ModalAnswer<CSpotColorDlg> measuring(
            [&](CSpotColorDlg* dialog) {
                // Turns on the second pass, which the spotUseAdjusted check below confirms.
                Click(dialog, "check1083");
                for (int row = 0; row < 3; ++row) {
                    const Spot& spot = kSpots[static_cast<size_t>(row)];
                    for (int channel = 0; channel < 4; ++channel) {
                        auto* field = Child<QLineEdit>(
                            dialog,
                            qPrintable(QStringLiteral("edit") +
                                       QString::number(CSpotColorDlg::CmykFieldId(row, channel))));
                        QTest::keyClicks(field, QString::fromLatin1(spot.cmyk[channel]));
                    }
                    // Each row has three neighbouring patches: target, printer, adjusted. Row 0
                    // starts at 1048, row 1 at 1051 and row 2 at 1054, so the last adjusted patch
                    // is 1056.
                    const int first = 1048 + 3 * row;
                    MeasureCell(dialog, first, spot.target);
                    MeasureCell(dialog, first + 1, spot.printer);
                    MeasureCell(dialog, first + 2, spot.adjusted);
                }
                prompts_.saveAnswers << QString::fromStdString(data);
                Click(dialog, "button1");
            },
            kDialogTimeoutMs);
        Click(View(), "button1002");
        QVERIFY(measuring.Answered());
        QCOMPARE(prompts_.errors, QStringList());
        QCOMPARE(work_->spotCount, 3);
        QCOMPARE(spot_->spotUseAdjusted, 1);

        std::string reduced;
        {
            // Lives only for this block, so its timer is gone before the next block answers with
            // the other button. Two of the three spots are strong, hence a count of 2.
            WarningAnswers yes("button1");
            reduced = ChooseAndGenerate("spot-reduced.icm");
            QCOMPARE(yes.Count(), 2);
        }
        std::string full;
        {
            // The second run chooses the source profile again and must ask both questions anew;
            // the earlier answers do not carry over.
            WarningAnswers no("button2");
            full = ChooseAndGenerate("spot-full.icm");
            QCOMPARE(no.Count(), 2);
        }
        QCOMPARE(prompts_.errors, QStringList());
        const QString dataArg = QString::fromStdString(data);
        const std::string cliReduced =
            Cli({"spot", "--data", dataArg, "--reduce-strong", "yes"}, "spot-reduced.icm");
        const std::string cliFull =
            Cli({"spot", "--data", dataArg, "--reduce-strong", "no"}, "spot-full.icm");
        QVERIFY(!cliReduced.empty() && !cliFull.empty());
        QCOMPARE(ProfileWithoutDate(reduced), ProfileWithoutDate(cliReduced));
        QCOMPARE(ProfileWithoutDate(full), ProfileWithoutDate(cliFull));
        // Shows that the answer matters: if both programs ignored it, the two comparisons above
        // would still pass.
        QVERIFY(ProfileWithoutDate(reduced) != ProfileWithoutDate(full));
    }
};

}  // namespace vellicor

// Supplies main with a Qt application. The moc include after it is needed because the Q_OBJECT
// class is defined in this source file, not in a header.
QTEST_MAIN(vellicor::MeasuringRoadTest)
#include "MeasuringRoadTest.moc"
