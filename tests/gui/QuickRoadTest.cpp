// The whole quick-mode road as a user walks it, with the program's real dialogs: the
// version box at start-up, the quick-mode dialog, the open and save file dialogs, the
// overwrite question and the error box. The profile it writes is the one the command
// line writes for the same settings.

#include <QDate>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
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
#include "gui/QuickModeDlg.h"
#include "gui/SplashDlg.h"
#include "gui/VellicorApp.h"
#include "gui/VellicorView.h"
#include "workflow/AdjustSession.h"

namespace vellicor {

using guitest::Child;
using guitest::ChooseInFileDialog;
using guitest::Click;
using guitest::FileNameField;
using guitest::kGuardMs;
using guitest::ModalAnswer;
using guitest::PressAcceptWhenOffered;
using guitest::ProfileWithoutDate;
using guitest::TypeFileName;

class QuickRoadTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<fixtures::TempDir> dir_;
    std::unique_ptr<AdjustSession> session_;
    DialogPrompts prompts_;
    // Holds plain pointers to session_ and prompts_. It is declared after both, so that it is
    // destroyed before them.
    std::unique_ptr<CVellicorApp> app_;
    std::string profile_;

    CVellicorView* View() const { return app_->MainFrame()->View(); }
    bool GenerateEnabled() const { return Child<QPushButton>(View(), "button1007")->isEnabled(); }

    // The quick dialog answered with Medium Area, Magenta, level +2, lightness -1.
    void SetUpQuickMode() {
        ModalAnswer<CQuickModeDlg> quick([](CQuickModeDlg* dialog) {
            // The same four choices are spelled out as command-line options in
            // writesWhatTheCommandLineWrites; change both together, or the two profiles will
            // differ.
            for (const char* name : {"radio1007", "radio1010", "radio1020", "radio1024"}) {
                Click(dialog, name);
            }
            Click(dialog, "button1");
        });
        Click(View(), "button1000");
        QVERIFY(quick.Answered());
    }

    void ChooseWithFileDialog(const std::string& path) {
        ModalAnswer<QFileDialog> open([&path](QFileDialog* dialog) {
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
            QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
            QCOMPARE(dialog->nameFilters(),
                     QStringList({"*.icc, *.icm (*.icc *.icm)", "*.icm (*.icm)", "*.icc (*.icc)",
                                  "*.* (*)"}));
            // The first filter shows the .icc files too.
            QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("*.icc, *.icm"));
            ChooseInFileDialog(dialog, QString::fromStdString(path));
        });
        Click(View(), "button1003");
        QVERIFY(open.Answered());
    }

  private slots:
    // The window remembers its place on closing: in the tests' own settings, not the user's.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init() {
        dir_ = std::make_unique<fixtures::TempDir>();
        profile_ = dir_->File("Studio Printer.icc");
        QVERIFY(fixtures::WriteBytesToFile(profile_, fixtures::GenerateProfile({})));
        session_ = AdjustSession::Create();
        app_ = std::make_unique<CVellicorApp>(session_.get(), &prompts_);
        // The real version box comes first, before the window shows.
        ModalAnswer<CSplashDlg> splash(
            [](CSplashDlg* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        QVERIFY(app_->InitInstance());
        QVERIFY(splash.Answered());
        QVERIFY(QTest::qWaitForWindowExposed(app_->MainFrame(), kGuardMs));
    }

    void cleanup() {
        // The application goes first, while its session and folder still exist. The next init()
        // replaces session_, and app_ must not be left with a pointer to the old one.
        app_.reset();
        dir_.reset();
    }

    void writesWhatTheCommandLineWrites() {
        SetUpQuickMode();
        ChooseWithFileDialog(profile_);
        QCOMPARE(Child<QLineEdit>(View(), "edit1008")->text(),
                 QStringLiteral("Studio Printer.icc"));
        QVERIFY(GenerateEnabled());

        QString proposed;
        QString folder;
        ModalAnswer<QFileDialog> save([&](QFileDialog* dialog) {
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            QCOMPARE(dialog->defaultSuffix(), QStringLiteral("icm"));
            QCOMPARE(dialog->nameFilters(), QStringList({"*.icm (*.icm)", "*.icc (*.icc)"}));
            proposed = FileNameField(dialog);
            folder = dialog->directory().absolutePath();
            // A name without extension: the dialog adds "icm".
            TypeFileName(dialog, QStringLiteral("adjusted"));
            PressAcceptWhenOffered(dialog);
        });
        Click(View(), "button1007");
        QVERIFY(save.Answered());
        QCOMPARE(proposed, QStringLiteral("Studio Printer ") +
                               QDate::currentDate().toString(QStringLiteral("yyMMdd")));
        QCOMPARE(folder, QString::fromStdString(dir_->path().string()));
        const std::string written = dir_->File("adjusted.icm");
        QVERIFY(std::filesystem::exists(written));

        std::filesystem::create_directories(dir_->path() / "cli");
        const std::string expected = (dir_->path() / "cli" / "adjusted.icm").string();
        QProcess cli;
        cli.start(QStringLiteral(VELLICOR_CLI),
                  {"quick", "--area", "medium", "--hue", "magenta", "--level", "2", "--lightness",
                   "-1", QString::fromStdString(profile_), "-o", QString::fromStdString(expected)});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(ProfileWithoutDate(written), ProfileWithoutDate(expected));
        QVERIFY(ProfileWithoutDate(written) != ProfileWithoutDate(profile_));
    }

    void replacingAFileIsAskedFirst() {
        SetUpQuickMode();
        ChooseWithFileDialog(profile_);
        const std::string existing = dir_->File("existing.icm");
        QVERIFY(fixtures::WriteBytesToFile(existing, {'o', 'l', 'd'}));

        // "No" keeps the old file and the save dialog open; Cancel then ends it.
        ModalAnswer<QMessageBox> keep([](QMessageBox* box) {
            box->button(QMessageBox::No) != nullptr ? box->button(QMessageBox::No)->click()
                                                    : box->reject();
        });
        ModalAnswer<QFileDialog> save([&](QFileDialog* dialog) {
            TypeFileName(dialog, QString::fromStdString(existing));
            PressAcceptWhenOffered(dialog);
            QVERIFY(dialog->isVisible());
            dialog->reject();
        });
        Click(View(), "button1007");
        QVERIFY(save.Answered());
        QVERIFY(keep.Answered());
        QCOMPARE(fixtures::ReadFileBytes(existing), std::vector<uint8_t>({'o', 'l', 'd'}));

        ModalAnswer<QMessageBox> replace(
            [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
        ModalAnswer<QFileDialog> again([&](QFileDialog* dialog) {
            TypeFileName(dialog, QString::fromStdString(existing));
            PressAcceptWhenOffered(dialog);
        });
        Click(View(), "button1007");
        QVERIFY(again.Answered());
        QVERIFY(replace.Answered());
        QVERIFY(fixtures::ReadFileBytes(existing).size() > 128);
    }

    void unreadableProfileShowsTheErrorBox() {
        SetUpQuickMode();
        const std::string broken = dir_->File("broken.icc");
        // 64 zero bytes cannot be an ICC profile, whose header alone takes 128.
        QVERIFY(fixtures::WriteBytesToFile(broken, std::vector<uint8_t>(64, 0)));
        QString caption;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QString detail;
        // Waits behind the file dialog's answer, which ChooseWithFileDialog sets up itself: the
        // error box comes once the chosen file has been read. The values are copied out here
        // because the box is closed when they are compared.
        ModalAnswer<QMessageBox> error([&](QMessageBox* box) {
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            detail = box->detailedText();
            box->button(QMessageBox::Ok)->click();
        });
        ChooseWithFileDialog(broken);
        QVERIFY(error.Answered());
        QCOMPARE(caption, QStringLiteral("VARNO Vellicor"));
        QCOMPARE(text, QStringLiteral("Error: Can not read the file. Please check the file."));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // The detail starts with the bare file name, without its folder.
        QVERIFY2(detail.startsWith(QStringLiteral("broken.icc: ")), qPrintable(detail));
        QCOMPARE(Child<QLineEdit>(View(), "edit1008")->text(), QString());
        // Quick mode is already set up, so the button stays disabled because no profile has been
        // accepted.
        QVERIFY(!GenerateEnabled());
    }
};

}  // namespace vellicor

QTEST_MAIN(vellicor::QuickRoadTest)
#include "QuickRoadTest.moc"
