// What the window says and how it is drawn: whole mode names, counts in the right number,
// choices of one drawn as radio items, shortcuts in their column, dialogs whose captions say
// what they do, and a window that grows with a preview that grows with it.

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QSvgWidget>
#include <QTest>

#include <memory>
#include <set>
#include <string>

#include "fixtures/ProfileGenerator.h"
#include "fixtures/TempDir.h"
#include "gui/AccurateModeDlg.h"
#include "gui/ChartModeDlg.h"
#include "gui/GuiTestSupport.h"
#include "gui/ImportDlg.h"
#include "gui/MainFrm.h"
#include "gui/MeasurementDlgSupport.h"
#include "gui/ModeDialogScript.h"
#include "gui/QuickModeDlg.h"
#include "gui/ReportPreview.h"
#include "gui/SavedProfileDlg.h"
#include "gui/SpotColorDlg.h"
#include "gui/VellicorApp.h"
#include "gui/VellicorView.h"
#include "workflow/AdjustSession.h"
#include "workflow/QuickSettings.h"
#include "workflow/SystemTexts.h"

namespace vellicor {

using guitest::Child;
using guitest::Click;
using guitest::kGuardMs;

class WindowTextsTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<fixtures::TempDir> dir_;
    std::unique_ptr<AdjustSession> session_;
    guitest::ScriptedPrompts prompts_;
    guitest::ModeDialogScript modeDialogs_;  // outlives the window
    std::unique_ptr<CVellicorApp> app_;

    CMainFrame* Frame() const { return app_->MainFrame(); }
    CVellicorView* View() const { return Frame()->View(); }

    // Sets a mode up as its dialog would, with `change` made to the record.
    void SetUpMode(int32_t mode, const std::function<void(AdjustWork*)>& change) {
        modeDialogs_.Answer(mode, [this, mode, change](QWidget*) {
            session_->work.adjustMode = mode;
            if (change) {
                change(&session_->work);
            }
            return true;
        });
        for (const ModeDialogRow& row : ModeDialogRows()) {
            if (row.mode == mode) {
                const std::string button = "button" + std::to_string(row.buttonId);
                Click(View(), button.c_str());
            }
        }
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
        session_ = AdjustSession::Create();
        prompts_ = guitest::ScriptedPrompts();
        app_ = std::make_unique<CVellicorApp>(session_.get(), &prompts_, modeDialogs_.Maker());
        QVERIFY(app_->InitInstance());
        QVERIFY(QTest::qWaitForWindowExposed(Frame(), kGuardMs));
    }

    void cleanup() {
        app_.reset();
        modeDialogs_ = guitest::ModeDialogScript();
        dir_.reset();
    }

    // Every mode has one button on the form, from its row in the window's table, and no button
    // opens a mode that has no row of its own.
    void everyModeHasOneButton() {
        for (const ModeRow& mode : ModeRows()) {
            int rows = 0;
            for (const ModeDialogRow& row : ModeDialogRows()) {
                if (row.mode != mode.mode) {
                    continue;
                }
                ++rows;
                const std::string name = "button" + std::to_string(row.buttonId);
                auto* button = Child<QPushButton>(View(), name.c_str());
                QVERIFY2(button != nullptr, name.c_str());
                const QString face =
                    QString::fromUtf8(row.buttonText != nullptr ? row.buttonText : mode.name);
                QCOMPARE(button->text(), face);
            }
            QVERIFY2(rows == 1, mode.command);
        }
        QCOMPARE(ModeDialogRows().size(), ModeRows().size());
    }

    // Every mode's name fits its field whole: none is scrolled so that its start is cut.
    void modeFieldShowsEveryNameWhole() {
        auto* field = Child<QLineEdit>(View(), "edit1004");
        for (const ModeRow& entry : ModeRows()) {
            SetUpMode(entry.mode, {});
            const QString name = QString::fromUtf8(entry.name);
            QCOMPARE(field->text(), name);
            const int room = field->contentsRect().width() - 2 * field->textMargins().left() - 4;
            QVERIFY2(field->fontMetrics().horizontalAdvance(name) <= room, entry.name);
            QVERIFY(field->geometry().right() < View()->width());
        }
    }

    void settingsLineCountsInTheRightNumber_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1 row") << int(kModeAccurate) << 1 << "Accurate: 1 row;";
        QTest::newRow("3 rows") << int(kModeAccurate) << 3 << "Accurate: 3 rows;";
        QTest::newRow("1 colour") << int(kModeSpot) << 1 << "Spot: 1 colour;";
        QTest::newRow("2 colours") << int(kModeSpot) << 2 << "Spot: 2 colours;";
        QTest::newRow("1 patch") << int(kModeChart) << 1 << "Chart: 1 patch;";
        QTest::newRow("2 patches") << int(kModeChart) << 2 << "Chart: 2 patches;";
    }

    void settingsLineCountsInTheRightNumber() {
        QFETCH(int, mode);
        QFETCH(int, count);
        QFETCH(QString, expected);
        SetUpMode(mode, [count](AdjustWork* work) {
            work->accuratePatchCount = count;
            work->spotCount = count;
            work->chartPatches.assign(static_cast<size_t>(count), ChartPatch{});
        });
        QVERIFY2(View()->SettingsText().startsWith(expected), qPrintable(View()->SettingsText()));
    }

    // Keep and Ignore of each preference are one choice: the menu draws them as radio items.
    void preferencePairsAreChoicesOfOne() {
        const auto& actions = View()->PreferenceActions();
        std::set<QActionGroup*> groups;
        for (size_t pair = 0; pair < 3; ++pair) {
            QActionGroup* group = actions[2 * pair]->actionGroup();
            QVERIFY(group != nullptr);
            QVERIFY(group->isExclusive());
            QCOMPARE(actions[2 * pair + 1]->actionGroup(), group);
            QCOMPARE(group->actions().size(), 2);
            groups.insert(group);
        }
        QCOMPARE(groups.size(), size_t{3});
        // The B2A choice is on or off on its own: a check box.
        QCOMPARE(View()->B2AFollowAction()->actionGroup(), nullptr);
        // Choosing one side of a pair takes the mark from the other.
        actions[1]->trigger();
        QVERIFY(actions[1]->isChecked());
        QVERIFY(!actions[0]->isChecked());
        QCOMPARE(session_->work.keepPaperWhite, 0);
    }

    // Quit's key is shown in the menu's shortcut column, not typed into its text, and works.
    void quitShowsItsKeyInItsColumn() {
        auto* quit = Child<QAction>(Frame(), "command57665");
        QVERIFY(!quit->text().contains(QStringLiteral("Ctrl")));
        QCOMPARE(quit->text().remove(QLatin1Char('&')), QStringLiteral("Quit"));
        QCOMPARE(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        Frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Frame(), kGuardMs));
        QTest::keyClick(Frame(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!Frame()->isVisible());
    }

    // Each dialog's caption says what it does, and no two are alike.
    void dialogsHaveTitlesOfTheirOwn() {
        guitest::FreshSimulator();
        QStringList titles;
        {
            CQuickModeDlg quick(&session_->work, Frame());
            titles << quick.windowTitle();
        }
        {
            CAccurateModeDlg accurate(session_.get(), &prompts_, Frame());
            titles << accurate.windowTitle();
        }
        {
            CSpotColorDlg spot(session_.get(), &prompts_, Frame());
            titles << spot.windowTitle();
        }
        {
            CChartModeDlg chart(session_.get(), &prompts_, Frame());
            titles << chart.windowTitle();
        }
        {
            CImportDlg import(kModeSpot, 10, &prompts_, Frame());
            titles << import.windowTitle();
        }
        {
            CSavedProfileDlg saved(QStringLiteral("/tmp/x.icm"), nullptr, &prompts_, Frame());
            titles << saved.windowTitle();
        }
        SetActiveInstrumentDriver(nullptr);
        const QString product = QString::fromUtf8(kProductTitle);
        for (const QString& title : titles) {
            QVERIFY2(title != product, qPrintable(title));
            QVERIFY2(title.endsWith(QStringLiteral(" - ") + product), qPrintable(title));
        }
        QCOMPARE(QSet<QString>(titles.begin(), titles.end()).size(), titles.size());
        QVERIFY(titles[0].startsWith(QString::fromUtf8(ModeName(kModeQuick))));
        QVERIFY(titles[2].startsWith(QString::fromUtf8(ModeName(kModeSpot))));
    }

    // The window grows; the form keeps its size and the preview's pictures grow with the room.
    void windowAndPreviewGrow() {
        const std::string profile = dir_->File("printer.icc");
        QVERIFY(fixtures::WriteBytesToFile(profile, fixtures::GenerateProfile({})));
        SetUpMode(kModeQuick, [](AdjustWork* work) {
            InitQuickSettings(work);
            SetQuickHue(work, QuickHue::Red);
        });
        prompts_.openAnswers << QString::fromStdString(profile);
        Click(View(), "button1003");
        Frame()->Preview()->WaitForReport();
        auto* map = Child<QSvgWidget>(Frame(), "previewMap");
        QTRY_VERIFY_WITH_TIMEOUT(map->isVisible(), kGuardMs);
        const int mapWidth = map->width();
        const double scale = Frame()->Preview()->PictureScale();
        const QSize form = View()->size();

        QVERIFY(Frame()->maximumWidth() > Frame()->minimumWidth());
        QVERIFY(Frame()->maximumHeight() > Frame()->minimumHeight());
        Frame()->resize(Frame()->width() * 2, Frame()->height() + 200);
        QTRY_VERIFY_WITH_TIMEOUT(map->width() > mapWidth * 3 / 2, kGuardMs);
        QVERIFY(Frame()->Preview()->PictureScale() > scale);
        QCOMPARE(View()->size(), form);
        QVERIFY(Frame()->Preview()->height() > 270);
    }

    // A correction that keeps the B2A tables: the preview and the note after saving say by how
    // much they now disagree with the A2B, and how to make them follow; once they follow,
    // nothing is said. The note's "Open report" says where the page went and opens its folder.
    void carriedOverB2AIsToldAndTheReportIsFound() {
        fixtures::GeneratorOptions options;
        options.b2aGridPoints = 17;
        const std::string profile = dir_->File("printer.icc");
        QVERIFY(fixtures::WriteBytesToFile(profile, fixtures::GenerateProfile(options)));
        SetUpMode(kModeQuick, [](AdjustWork* work) {
            InitQuickSettings(work);
            SetQuickHue(work, QuickHue::Red);
            SetQuickLevel(work, 3);
        });
        prompts_.openAnswers << QString::fromStdString(profile);
        Click(View(), "button1003");
        CReportPreview* preview = Frame()->Preview();
        preview->WaitForReport();
        auto* note = Child<QLabel>(preview, "previewB2ANote");
        QTRY_VERIFY_WITH_TIMEOUT(preview->Report() != nullptr, kGuardMs);
        QVERIFY2(note->isVisible(), qPrintable(note->text()));
        QVERIFY(note->text().contains(QStringLiteral("round trip mean")));
        QVERIFY(note->text().contains(QStringLiteral("B2A Follows A2B")));
        QCOMPARE(preview->B2ANote(), note->text());

        View()->B2AFollowAction()->trigger();
        preview->WaitForReport();
        QTRY_VERIFY_WITH_TIMEOUT(preview->Report() != nullptr, kGuardMs);
        QVERIFY(!note->isVisible());
        QCOMPARE(preview->B2ANote(), QString());

        View()->B2AFollowAction()->trigger();
        preview->WaitForReport();
        QTRY_VERIFY_WITH_TIMEOUT(preview->Report() != nullptr, kGuardMs);
        const QString told = preview->B2ANote();
        QVERIFY(!told.isEmpty());
        const QString saved = QString::fromStdString(dir_->File("adjusted.icm"));
        prompts_.saveAnswers << saved;
        Click(View(), "button1007");
        auto* dialog = Frame()->findChild<CSavedProfileDlg*>();
        QVERIFY(dialog != nullptr);
        QCOMPARE(Child<QLabel>(dialog, "savedNote")->text(), told);

        auto* where = Child<QLabel>(dialog, "reportPath");
        auto* folder = Child<QPushButton>(dialog, "openFolder");
        QVERIFY(!where->isVisible());
        QVERIFY(!folder->isVisible());
        Click(dialog, "openReport");
        const QString page = CSavedProfileDlg::ReportPathFor(saved);
        QVERIFY(QFileInfo::exists(page));
        QVERIFY(where->isVisible());
        QVERIFY2(where->text().contains(page), qPrintable(where->text()));
        QCOMPARE(prompts_.opened, QStringList{page});
        QVERIFY(folder->isVisible());
        Click(dialog, "openFolder");
        QCOMPARE(prompts_.opened.last(), QString::fromStdString(dir_->path().string()));
        dialog->close();
    }
};

}  // namespace vellicor

QTEST_MAIN(vellicor::WindowTextsTest)
#include "WindowTextsTest.moc"
