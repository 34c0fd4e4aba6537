// Nothing the user made is lost without a question: an adjusted profile not yet saved, when
// another profile is chosen or dropped, or when a mode's dialog is cancelled.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <memory>

#include "fixtures/ProfileGenerator.h"
#include "fixtures/TempDir.h"
#include "gui/GuiTestSupport.h"
#include "gui/MainFrm.h"
#include "gui/ModeDialogScript.h"
#include "gui/QuickModeDlg.h"
#include "gui/VellicorApp.h"
#include "gui/VellicorView.h"
#include "workflow/AdjustSession.h"
#include "workflow/QuickSettings.h"
#include "workflow/SystemTexts.h"

namespace vellicor {

using guitest::Child;
using guitest::Click;
using guitest::kGuardMs;
using guitest::ModalAnswer;
using guitest::ProfileWithoutDate;

class KeptWorkTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<fixtures::TempDir> dir_;
    std::unique_ptr<AdjustSession> session_;
    std::unique_ptr<guitest::ScriptedPrompts> prompts_;
    guitest::ModeDialogScript modeDialogs_;  // outlives the window
    std::unique_ptr<CVellicorApp> app_;
    std::string profile_;
    std::string other_;

    CMainFrame* Frame() const { return app_->MainFrame(); }
    CVellicorView* View() const { return Frame()->View(); }
    QString Text(const char* name) const { return Child<QLineEdit>(View(), name)->text(); }
    bool Enabled(const char* name) const { return Child<QPushButton>(View(), name)->isEnabled(); }

    void QuickDialog(const char* button) {
        ModalAnswer<CQuickModeDlg> answer([&](CQuickModeDlg* dialog) {
            Click(dialog, "radio1010");  // magenta: the correction shows in the tables
            Click(dialog, button);
        });
        Click(View(), "button1000");
        QVERIFY(answer.Answered());
    }
    void Choose(const std::string& path) {
        prompts_->openAnswers << QString::fromStdString(path);
        Click(View(), "button1003");
    }
    void Drop(const std::string& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(Frame(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(Frame(), &drop);
    }
    // What Generate Profile writes for the magenta quick correction of the first profile, under
    // the same name as `saved` (the name is written into the profile) in a folder of its own.
    std::string Reference(const std::string& saved) {
        const auto session = AdjustSession::Create();
        InitAdjustWork(&session->work);
        InitQuickSettings(&session->work);
        SetQuickHue(&session->work, QuickHue::Magenta);
        [&] { QVERIFY(ChooseProfile(session.get(), profile_).Succeeded()); }();
        std::filesystem::create_directories(dir_->path() / "reference");
        const std::string path =
            (dir_->path() / "reference" / std::filesystem::path(saved).filename()).string();
        [&] { QCOMPARE(GenerateProfile(&session->work, path), 0); }();
        return path;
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
        profile_ = dir_->File("printer.icc");
        QVERIFY(fixtures::WriteBytesToFile(profile_, fixtures::GenerateProfile({})));
        other_ = dir_->File("other.icc");
        fixtures::GeneratorOptions options;
        options.gridPoints = 9;
        QVERIFY(fixtures::WriteBytesToFile(other_, fixtures::GenerateProfile(options)));
        session_ = AdjustSession::Create();
        prompts_ = std::make_unique<guitest::ScriptedPrompts>();
        app_ = std::make_unique<CVellicorApp>(session_.get(), prompts_.get(), modeDialogs_.Maker());
        QVERIFY(app_->InitInstance());
        QVERIFY(QTest::qWaitForWindowExposed(Frame(), kGuardMs));
        QuickDialog("button1");
        Choose(profile_);
        QCOMPARE(Text("edit1008"), QStringLiteral("printer.icc"));
        QVERIFY(View()->HasUnsavedProfile());
    }

    void cleanup() {
        app_.reset();
        modeDialogs_ = guitest::ModeDialogScript();
        dir_.reset();
    }

    // Another profile by Choose Profile or by a drop, or a file that is no profile dropped:
    // the question comes first, and its answer decides.
    void anotherProfileAsksFirst_data() {
        QTest::addColumn<int>("road");  // 0 Choose Profile, 1 drop, 2 drop of a bad file
        QTest::addColumn<int>("choice");
        const char* roads[] = {"choose", "drop", "bad drop"};
        for (int road = 0; road < 3; ++road) {
            QTest::addRow("%s cancel", roads[road]) << road << int(SaveChoice::kCancel);
            QTest::addRow("%s discard", roads[road]) << road << int(SaveChoice::kDiscard);
            QTest::addRow("%s save", roads[road]) << road << int(SaveChoice::kSave);
        }
    }

    void anotherProfileAsksFirst() {
        QFETCH(int, road);
        QFETCH(int, choice);
        const std::string bad = dir_->File("notes.icc");
        QVERIFY(fixtures::WriteBytesToFile(bad, {'n', 'o', 't', 'e'}));
        prompts_->saveChoices = {static_cast<SaveChoice>(choice)};
        const std::string saved = dir_->File("kept.icm");
        prompts_->saveAnswers << QString::fromStdString(saved);
        if (road == 0) {
            Choose(other_);
        } else {
            Drop(road == 1 ? other_ : bad);
        }
        QCOMPARE(prompts_->saveQuestions.size(), 1);
        QCOMPARE(std::filesystem::exists(saved), choice == int(SaveChoice::kSave));
        if (choice == int(SaveChoice::kSave)) {
            QCOMPARE(ProfileWithoutDate(saved), ProfileWithoutDate(Reference(saved)));
        }
        if (choice == int(SaveChoice::kCancel)) {
            // Nothing happened: the first profile and its correction are still there.
            QCOMPARE(Text("edit1008"), QStringLiteral("printer.icc"));
            QVERIFY(View()->HasUnsavedProfile());
            QVERIFY(prompts_->errors.isEmpty());
            return;
        }
        if (road == 2) {
            QCOMPARE(prompts_->errors.size(), 1);
            QCOMPARE(Text("edit1008"), QString());
        } else {
            QCOMPARE(Text("edit1008"), QStringLiteral("other.icc"));
            QVERIFY(View()->HasUnsavedProfile());
        }
    }

    // A mode dialog cancelled over an unsaved profile: Cancel keeps the form and the
    // correction as they were (even after a measuring dialog started its rows afresh), Save
    // writes it before the form empties, Discard empties it.
    void cancelledModeDialogAsksFirst_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("measuring");
        for (bool measuring : {false, true}) {
            const char* dialog = measuring ? "measuring" : "quick";
            QTest::addRow("%s cancel", dialog) << int(SaveChoice::kCancel) << measuring;
            QTest::addRow("%s discard", dialog) << int(SaveChoice::kDiscard) << measuring;
            QTest::addRow("%s save", dialog) << int(SaveChoice::kSave) << measuring;
        }
    }

    void cancelledModeDialogAsksFirst() {
        QFETCH(int, choice);
        QFETCH(bool, measuring);
        prompts_->saveChoices = {static_cast<SaveChoice>(choice)};
        const std::string saved = dir_->File("kept.icm");
        prompts_->saveAnswers << QString::fromStdString(saved);
        if (measuring) {
            // What the accurate dialog does to the record when it opens, then a cancel.
            modeDialogs_.Answer(kModeAccurate, [this](QWidget*) {
                session_->work.adjustMode = kModeAccurate;
                session_->work.quickHueAngle = 0;
                session_->work.accuratePatchCount = 0;
                return false;
            });
            Click(View(), "button1001");
        } else {
            QuickDialog("button2");
        }
        QCOMPARE(prompts_->saveQuestions.size(), 1);
        const bool kept = choice == int(SaveChoice::kCancel);
        QCOMPARE(Text("edit1004"), kept ? QString::fromUtf8(ModeName(kModeQuick)) : QString());
        QCOMPARE(Text("edit1008"), kept ? QStringLiteral("printer.icc") : QString());
        QCOMPARE(Enabled("button1003"), kept);
        QCOMPARE(Enabled("button1007"), kept);
        QCOMPARE(std::filesystem::exists(saved), choice == int(SaveChoice::kSave));
        if (choice == int(SaveChoice::kSave)) {
            QCOMPARE(ProfileWithoutDate(saved), ProfileWithoutDate(Reference(saved)));
        }
        if (kept) {
            QCOMPARE(session_->work.adjustMode, kModeQuick);
            // A change of preference corrects again from the settings the form shows.
            Child<QAction>(View(), "command32775")->trigger();
            Child<QAction>(View(), "command32776")->trigger();
            Click(View(), "button1007");
            QCOMPARE(ProfileWithoutDate(saved), ProfileWithoutDate(Reference(saved)));
        }
    }

    // With the profile saved, nothing is asked.
    void savedProfileIsReplacedWithoutAQuestion() {
        const auto save = [this](const char* name) {
            prompts_->saveAnswers << QString::fromStdString(dir_->File(name));
            Click(View(), "button1007");
            QVERIFY(!View()->HasUnsavedProfile());
        };
        save("first.icm");
        Choose(other_);
        QCOMPARE(Text("edit1008"), QStringLiteral("other.icc"));
        save("second.icm");
        Drop(profile_);
        QCOMPARE(Text("edit1008"), QStringLiteral("printer.icc"));
        save("third.icm");
        QuickDialog("button2");
        QCOMPARE(Text("edit1008"), QString());
        QVERIFY(prompts_->saveQuestions.isEmpty());
    }
};

}  // namespace vellicor

QTEST_MAIN(vellicor::KeptWorkTest)
#include "KeptWorkTest.moc"
