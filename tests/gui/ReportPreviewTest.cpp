// The preview beside the form and the note after Generate Profile: the same report as the
// workflow makes, drawn with its swatches where the report's layout puts them, and the page
// written beside the saved profile.

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QTest>

#include <memory>

#include "fixtures/ProfileGenerator.h"
#include "fixtures/TempDir.h"
#include "gui/GuiTestSupport.h"
#include "gui/MainFrm.h"
#include "gui/QuickModeDlg.h"
#include "gui/ReportPreview.h"
#include "gui/SavedProfileDlg.h"
#include "gui/VellicorApp.h"
#include "gui/VellicorView.h"
#include "report/ReportPictures.h"
#include "workflow/AdjustSession.h"
#include "workflow/CorrectionReport.h"
#include "workflow/QuickSettings.h"

namespace vellicor {

class ReportPreviewTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<AdjustSession> session_;
    std::unique_ptr<guitest::ScriptedPrompts> prompts_;
    // Uses session_ and prompts_ through plain pointers, so it is declared after them and
    // destroyed before them.
    std::unique_ptr<CVellicorApp> app_;
    std::unique_ptr<fixtures::TempDir> dir_;

    CMainFrame* Frame() { return app_->MainFrame(); }

    // Quick mode with Red +3 chosen for a 9-point profile (the dialog's own controls).
    std::string ChooseRed(const std::string& name) {
        const std::string path = dir_->File(name);
        fixtures::WriteBytesToFile(path, fixtures::GenerateProfile({}));
        guitest::ModalAnswer<CQuickModeDlg> answer([](CQuickModeDlg* dialog) {
            guitest::Click(dialog, "radio1012");  // Red
            guitest::Click(dialog, "radio1021");  // level +3
            guitest::Click(dialog, "button1");
        });
        guitest::Click(Frame()->View(), "button1000");
        // Queued before the click, because choosing a profile takes its answer from this list at
        // once.
        prompts_->openAnswers << QString::fromStdString(path);
        guitest::Click(Frame()->View(), "button1003");
        return path;
    }

  private slots:
    void init() {
        session_ = AdjustSession::Create();
        prompts_ = std::make_unique<guitest::ScriptedPrompts>();
        app_ = std::make_unique<CVellicorApp>(session_.get(), prompts_.get());
        app_->InitInstance();
        dir_ = std::make_unique<fixtures::TempDir>();
    }
    void cleanup() {
        // The application ends before the folder with its profiles is removed, and before init()
        // replaces the session and prompts it points to.
        app_.reset();
        dir_.reset();
    }

    void previewShowsTheWorkflowsReportAndItsSwatches() {
        CReportPreview* preview = Frame()->Preview();
        QVERIFY(preview->Report() == nullptr);
        ChooseRed("printer.icc");
        QVERIFY(prompts_->errors.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(preview->Report() != nullptr, guitest::kGuardMs);

        // The workflow's report of the same choice, made again here.
        const ChooseProfileResult chosen = ChooseProfile(session_.get(), dir_->File("printer.icc"));
        ProfileReport expected;
        Failure failure;
        QCOMPARE(ReportChosenProfile(session_.get(), chosen, &expected, &failure), kOk);
        QCOMPARE(preview->Report()->summary, expected.summary);
        auto* summary = preview->findChild<QLabel*>(QStringLiteral("previewSummary"));
        QCOMPARE(summary->text(), QString::fromStdString(expected.summary));
        QVERIFY(summary->text().contains(QStringLiteral(" nodes moved, mean ")));

        // The swatches as drawn: each half in its own colour, where the layout puts it.
        auto* swatches = preview->findChild<QSvgWidget*>(QStringLiteral("previewSwatches"));
        QVERIFY(swatches->isVisible());
        const QImage image = swatches->grab().toImage();
        const double scale =
            static_cast<double>(image.width()) / swatches->renderer()->defaultSize().width();
        const std::vector<SwatchPlace> places = SwatchPlaces(expected);
        int differing = 0;
        for (size_t i = 0; i < places.size(); ++i) {
            for (const bool after : {false, true}) {
                const SvgRect& r = after ? places[i].after : places[i].before;
                const Srgb8 want =
                    LabToSrgb(after ? expected.swatches[i].after : expected.swatches[i].before);
                const QColor got = image.pixelColor(static_cast<int>((r.x + r.width / 2) * scale),
                                                    static_cast<int>((r.y + r.height / 2) * scale));
                QVERIFY2(std::abs(got.red() - want.r) <= 2 && std::abs(got.green() - want.g) <= 2 &&
                             std::abs(got.blue() - want.b) <= 2,
                         expected.swatches[i].name.c_str());
            }
            differing +=
                LabToSrgb(expected.swatches[i].before) == LabToSrgb(expected.swatches[i].after) ? 0
                                                                                                : 1;
        }
        QVERIFY(differing > 3);  // Red +3 shows in the reds
        QVERIFY(preview->findChild<QSvgWidget*>(QStringLiteral("previewMap"))->isVisible());
    }

    void generateNamesTheFileAndOpensTheReportBesideIt() {
        ChooseRed("studio.icc");
        const QString output = QString::fromStdString(dir_->File("studio adjusted.icm"));
        prompts_->saveAnswers << output;
        guitest::Click(Frame()->View(), "button1007");
        // Found after the click has returned and still visible: the note does not block the main
        // window, so it needs no ModalAnswer.
        auto* saved = Frame()->findChild<CSavedProfileDlg*>();
        QVERIFY(saved != nullptr);
        QVERIFY(saved->isVisible());
        QVERIFY(QFile::exists(output));
        // The preview's summary is the reference for both the note and the page, which ties the
        // three together.
        const std::string summary = Frame()->Preview()->Report()->summary;
        QVERIFY(saved->findChild<QLabel*>(QStringLiteral("savedPath"))->text().contains(output));
        QCOMPARE(saved->findChild<QLabel*>(QStringLiteral("savedSummary"))->text(),
                 QString::fromStdString(summary));

        guitest::Click(saved, "openReport");
        const QString page = CSavedProfileDlg::ReportPathFor(output);
        // The page stands in the output's folder. The extension is dropped and " report.html"
        // added: "studio adjusted.icm" gives "studio adjusted report.html".
        QCOMPARE(page, QString::fromStdString(dir_->File("studio adjusted report.html")));
        // ScriptedPrompts records the page, and the list must hold exactly this one entry.
        QCOMPARE(prompts_->opened, QStringList({page}));
        QFile file(page);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        QVERIFY(html.contains(QStringLiteral("Adjusted: studio adjusted.icm")));
        QVERIFY(html.contains(QString::fromStdString(summary)));
        QVERIFY(prompts_->errors.isEmpty());
    }

    // A file of the report's name that this window did not write is the user's: it is replaced
    // only when they say so; the page written once is then brought up to date without asking.
    void openReportAsksBeforeReplacingAFileItDidNotWrite() {
        ChooseRed("studio.icc");
        const QString output = QString::fromStdString(dir_->File("studio adjusted.icm"));
        const QString page = CSavedProfileDlg::ReportPathFor(output);
        QVERIFY(fixtures::WriteBytesToFile(page.toStdString(), {'m', 'i', 'n', 'e'}));
        prompts_->saveAnswers << output;
        guitest::Click(Frame()->View(), "button1007");
        auto* saved = Frame()->findChild<CSavedProfileDlg*>();
        QVERIFY(saved != nullptr);

        prompts_->replaceAnswers = {false};
        guitest::Click(saved, "openReport");
        QCOMPARE(prompts_->replaceAsked, QStringList({page}));
        QCOMPARE(fixtures::ReadFileBytes(page.toStdString()),
                 std::vector<uint8_t>({'m', 'i', 'n', 'e'}));
        QVERIFY(prompts_->opened.isEmpty());

        prompts_->replaceAnswers = {true};
        guitest::Click(saved, "openReport");
        guitest::Click(saved, "openReport");
        QCOMPARE(prompts_->replaceAsked.size(), 2);
        QCOMPARE(prompts_->opened, QStringList({page, page}));
        QVERIFY(fixtures::ReadFileBytes(page.toStdString()).size() > 1000);
        QVERIFY(prompts_->errors.isEmpty());
    }
};

}  // namespace vellicor

QTEST_MAIN(vellicor::ReportPreviewTest)
#include "ReportPreviewTest.moc"
