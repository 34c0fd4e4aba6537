#include "gui/VerifyProofDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <ctime>

#include "gui/CalibrateDlg.h"
#include "gui/ChartReadingDlg.h"
#include "gui/SimulatorPanel.h"
#include "gui/ViewPrompts.h"
#include "instrument/SimulatedInstrument.h"
#include "measure/SheetInteraction.h"
#include "verify/ProofCriteria.h"
#include "verify/ProofLabel.h"
#include "workflow/SystemTexts.h"

namespace vellicor {
namespace {

constexpr int kTrendHeight = 220;
// How often the instrument's button is looked at while a wedge is measured.
constexpr int kPollMs = 50;

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

QString Fixed(double v) {
    return QString::number(v, 'f', 2);
}

}  // namespace

CVerifyProofDlg::CVerifyProofDlg(ViewPrompts* prompts, QWidget* parent)
    : QDialog(parent), prompts_(prompts) {
    setWindowTitle(QStringLiteral("Verify Proof"));
    setObjectName(QStringLiteral("verifyProofDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    auto fileRow = [this](QLineEdit** edit, const QString& name, const QString& caption) {
        auto* row = new QHBoxLayout;
        *edit = new QLineEdit(this);
        (*edit)->setObjectName(name);
        (*edit)->setMinimumWidth(360);
        auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
        QLineEdit* target = *edit;
        connect(browse, &QPushButton::clicked, this,
                [this, target, caption] { Browse(target, caption); });
        row->addWidget(*edit, 1);
        row->addWidget(browse);
        return row;
    };
    form->addRow(QStringLiteral("Proof's measurements:"),
                 fileRow(&proof_, QStringLiteral("proofFile"),
                         QStringLiteral("The proof's wedge measurements")));
    aimKind_ = new QComboBox(this);
    aimKind_->setObjectName(QStringLiteral("aimKind"));
    aimKind_->addItems({QStringLiteral("Target profile"), QStringLiteral("Target measurements")});
    form->addRow(QStringLiteral("Aim:"), aimKind_);
    form->addRow(QStringLiteral("Aim file:"),
                 fileRow(&aim_, QStringLiteral("aimFile"), QStringLiteral("The aim")));
    // Offered when measured aims and the proof were refused for their measurement conditions,
    // as the command line's --mixed-conditions; taken, the check is made again.
    mixed_ = new QCheckBox(QString::fromUtf8(kMixedConditionsChoice), this);
    mixed_->setObjectName(QStringLiteral("checkMixedConditions"));
    mixed_->hide();
    connect(mixed_, &QCheckBox::toggled, this, &CVerifyProofDlg::Verify);
    form->addRow(QString(), mixed_);
    colorimetry_ = new QComboBox(this);
    colorimetry_->setObjectName(QStringLiteral("aimColorimetry"));
    colorimetry_->addItems({QStringLiteral("Absolute: the proof simulates the paper"),
                            QStringLiteral("Relative to the proof's paper")});
    connect(aimKind_, &QComboBox::currentIndexChanged, this,
            [this](int kind) { colorimetry_->setEnabled(kind == 0); });
    form->addRow(QStringLiteral("Colorimetry:"), colorimetry_);
    criteria_ = new QComboBox(this);
    criteria_->setObjectName(QStringLiteral("criteriaSet"));
    for (const ShippedCriteria& shipped : ShippedCriteriaSets()) {
        CriteriaSet set;
        Failure report;
        if (ParseCriteriaSet(shipped.text, &set, &report) == 0) {
            criteria_->addItem(FromUtf8(set.name), FromUtf8(std::string(shipped.id)));
        }
    }
    criteria_->addItem(QStringLiteral("Other criteria file..."), QString());
    connect(criteria_, &QComboBox::activated, this, [this](int index) {
        if (!criteria_->itemData(index).toString().isEmpty() || index + 1 != criteria_->count()) {
            return;
        }
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("A criteria set"));
        if (path.isEmpty()) {
            criteria_->setCurrentIndex(0);
            return;
        }
        criteria_->insertItem(index, path, path);
        criteria_->setCurrentIndex(index);
    });
    form->addRow(QStringLiteral("Criteria:"), criteria_);
    printerName_ = new QLineEdit(this);
    printerName_->setObjectName(QStringLiteral("printerName"));
    printerName_->setPlaceholderText(QStringLiteral("the proof file's name"));
    form->addRow(QStringLiteral("Printer (for the history):"), printerName_);

    // Or the wedge measured here, patch by patch.
    auto* measureRow = new QHBoxLayout;
    wedge_ = new QLineEdit(this);
    wedge_->setObjectName(QStringLiteral("wedgeFile"));
    wedge_->setText(QString::fromLatin1(kFograMediaWedgeV3Id));
    wedge_->setToolTip(QStringLiteral("fogra-mw3 (the Fogra Media Wedge CMYK V3) or a chart file"));
    auto* start = new QPushButton(QStringLiteral("Start Measuring"), this);
    start->setObjectName(QStringLiteral("startMeasuring"));
    connect(start, &QPushButton::clicked, this, &CVerifyProofDlg::StartMeasuring);
    auto* readChart = new QPushButton(QStringLiteral("Read with chartread..."), this);
    readChart->setObjectName(QStringLiteral("readChart"));
    readChart->setToolTip(
        QStringLiteral("Read the printed wedge (its .ti2) strip by strip into "
                       "the proof's measurements"));
    connect(readChart, &QPushButton::clicked, this, &CVerifyProofDlg::ReadChart);
    measureRow->addWidget(wedge_, 1);
    measureRow->addWidget(start);
    measureRow->addWidget(readChart);
    form->addRow(QStringLiteral("Or measure the wedge:"), measureRow);
    next_ = new QLabel(this);
    next_->setObjectName(QStringLiteral("nextPatch"));
    next_->setWordWrap(true);
    form->addRow(QString(), next_);
    wedgePatches_ = new QListWidget(this);
    wedgePatches_->setObjectName(QStringLiteral("wedgePatches"));
    wedgePatches_->setMaximumHeight(110);
    wedgePatches_->hide();
    auto* again = new QPushButton(QStringLiteral("Measure Again"), this);
    again->setObjectName(QStringLiteral("measureAgain"));
    connect(again, &QPushButton::clicked, this, &CVerifyProofDlg::MeasureAgain);
    again->hide();
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(wedgePatches_, 1);
    listRow->addWidget(again, 0, Qt::AlignTop);
    form->addRow(QString(), listRow);
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &CVerifyProofDlg::Poll);

    auto* verify = new QPushButton(QStringLiteral("Verify"), this);
    verify->setObjectName(QStringLiteral("verifyButton"));
    verify->setDefault(true);
    connect(verify, &QPushButton::clicked, this, &CVerifyProofDlg::Verify);
    verdict_ = new QLabel(this);
    verdict_->setObjectName(QStringLiteral("verdict"));
    verdict_->setWordWrap(true);
    auto* verifyRow = new QHBoxLayout;
    verifyRow->addWidget(verify);
    verifyRow->addWidget(verdict_, 1);
    layout->addLayout(verifyRow);

    table_ = new QTableWidget(0, 6, this);
    table_->setObjectName(QStringLiteral("criteriaTable"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Criterion"), QStringLiteral("Patches"),
                                       QStringLiteral("Statistic"), QStringLiteral("Value"),
                                       QStringLiteral("Limit"), QStringLiteral("Verdict")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->setMinimumHeight(250);
    layout->addWidget(table_);
    label_ = new QLineEdit(this);
    label_->setObjectName(QStringLiteral("proofLabel"));
    label_->setReadOnly(true);
    layout->addWidget(new QLabel(QStringLiteral("Proof label:"), this));
    layout->addWidget(label_);
    // The trend is drawn at its own size (a plot per criterion), scrolled when it is taller.
    auto* trendArea = new QScrollArea(this);
    trendArea->setMinimumHeight(kTrendHeight);
    trendArea->setWidgetResizable(false);
    trend_ = new QSvgWidget;
    trend_->setObjectName(QStringLiteral("trend"));
    trendArea->setWidget(trend_);
    layout->addWidget(trendArea);

    auto* buttons = new QHBoxLayout;
    save_ = new QPushButton(QStringLiteral("Save Report..."), this);
    save_->setObjectName(QStringLiteral("saveReport"));
    save_->setEnabled(false);
    connect(save_, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save the report"),
                                                          QString(), QStringLiteral("*.html"));
        if (!path.isEmpty()) {
            SaveReport(path);
        }
    });
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(save_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

CVerifyProofDlg::~CVerifyProofDlg() {
    poll_.stop();
}

void CVerifyProofDlg::StartMeasuring() {
    ProofWedge wedge;
    Failure failure;
    if (ReadProofWedge(ToUtf8(wedge_->text()), &wedge, &failure) != 0) {
        next_->setText(QString::fromUtf8(kReadErrorMessage) + QStringLiteral("\n") +
                       FromUtf8(failure.reason));
        return;
    }
    poll_.stop();
    sheet_.reset();  // closes the instrument a sheet before had open
    sheet_ = std::make_unique<WedgeSheet>(std::move(wedge));
    const WedgeAction opened = sheet_->Open();
    if (!opened.message.empty()) {
        next_->setText(FromUtf8(opened.message) + QStringLiteral("\n") + FromUtf8(opened.detail));
        sheet_.reset();
        return;
    }
    if (SimulatedInstrument* simulator = ActiveSimulator(); simulator != nullptr && !panel_) {
        panel_ = new CSimulatorPanel(simulator, this);
        panel_->ShowBeside(this);
    }
    wedgePatches_->show();
    findChild<QPushButton*>(QStringLiteral("measureAgain"))->show();
    ShowSheet();
    poll_.start();
}

void CVerifyProofDlg::ReadChart() {
    // The wedge named above when it is a chart's layout; else the user names one.
    QString chart = wedge_->text();
    if (!chart.endsWith(QStringLiteral(".ti2")) || !QFileInfo(chart).isFile()) {
        chart = prompts_->OpenFileName(
            this, {QStringLiteral("Chart layouts (*.ti2)"), QStringLiteral("*.* (*)")});
    }
    if (chart.isEmpty()) {
        return;
    }
    StartChartReading(this, prompts_, chart,
                      [this](const QString& measurements, const ChartReadingProgress& progress) {
                          proof_->setText(measurements);
                          next_->setText(ChartReadingNote(measurements, progress) +
                                         QStringLiteral(" Verify checks them."));
                      });
}

void CVerifyProofDlg::MeasureAgain() {
    if (sheet_ && sheet_->MeasureAgain(wedgePatches_->currentRow())) {
        ShowSheet();
    }
}

void CVerifyProofDlg::Poll() {
    if (!sheet_) {
        return;
    }
    const WedgeAction action = sheet_->Tick();
    if (action.runCalibration) {
        poll_.stop();
        if (CalibrationSequence* sequence = sheet_->Calibration()) {
            CCalibrateDlg dialog(sequence, prompts_, this);
            dialog.exec();
        }
        sheet_->EndCalibration();
        poll_.start();
    }
    if (!action.message.empty()) {
        next_->setText(FromUtf8(action.message) + QStringLiteral("\n") + FromUtf8(action.detail));
        return;
    }
    if (action.measured) {
        ShowSheet();
    }
}

void CVerifyProofDlg::ShowSheet() {
    const int32_t count = sheet_->Count();
    wedgePatches_->clear();
    for (int32_t i = 0; i < count; ++i) {
        const CgatsPatch& p = sheet_->Wedge().patches[static_cast<size_t>(i)];
        QString line = QStringLiteral("%1   C %2 M %3 Y %4 K %5   ")
                           .arg(FromUtf8(p.id.empty() ? std::to_string(i + 1) : p.id))
                           .arg(p.cmyk[0])
                           .arg(p.cmyk[1])
                           .arg(p.cmyk[2])
                           .arg(p.cmyk[3]);
        if (const auto& lab = sheet_->Reading(i)) {
            line += QStringLiteral("L*a*b* %1 %2 %3")
                        .arg(lab->l, 0, 'f', 2)
                        .arg(lab->a, 0, 'f', 2)
                        .arg(lab->b, 0, 'f', 2);
        } else {
            line += QStringLiteral("not measured");
        }
        wedgePatches_->addItem(line);
    }
    const int32_t next = sheet_->Next();
    if (next >= 0) {
        const CgatsPatch& p = sheet_->Wedge().patches[static_cast<size_t>(next)];
        next_->setText(QStringLiteral("Next: patch %1 of %2, C %3 M %4 Y %5 K %6. Place the "
                                      "instrument on it and press its button.")
                           .arg(next + 1)
                           .arg(count)
                           .arg(p.cmyk[0])
                           .arg(p.cmyk[1])
                           .arg(p.cmyk[2])
                           .arg(p.cmyk[3]));
        wedgePatches_->setCurrentRow(next);
    } else {
        next_->setText(QStringLiteral("All %1 patches of %2 measured: Verify checks them.")
                           .arg(count)
                           .arg(FromUtf8(sheet_->Wedge().name)));
    }
}

void CVerifyProofDlg::Browse(QLineEdit* edit, const QString& caption) {
    const QString path = QFileDialog::getOpenFileName(this, caption, edit->text());
    if (!path.isEmpty()) {
        edit->setText(path);
    }
}

void CVerifyProofDlg::Verify() {
    ProofCheckRequest request;
    request.proofPath = ToUtf8(proof_->text());
    // A wedge measured here is the proof unless a file of measurements is named.
    if (request.proofPath.empty() && sheet_ && sheet_->Complete()) {
        request.measured = true;
        request.measuredProof = sheet_->ProofPatches();
    }
    (aimKind_->currentIndex() == 0 ? request.profilePath : request.targetPath) =
        ToUtf8(aim_->text());
    request.mixedConditions = mixed_->isChecked();
    request.absoluteAim = colorimetry_->currentIndex() == 0;
    request.criteria = ToUtf8(criteria_->currentData().toString());
    request.printerName = ToUtf8(printerName_->text());
    request.when = std::time(nullptr);
    ProofCheckResult result;
    const int32_t status = CheckProof(request, &result);
    mixed_->setVisible(!result.mixedConditions.empty());
    if (status != 0) {
        checked_ = false;
        save_->setEnabled(false);
        table_->setRowCount(0);
        label_->clear();
        trend_->load(QByteArray());
        verdict_->setText(FromUtf8(result.message) + QStringLiteral("\n") +
                          FromUtf8(result.failure.reason));
        return;
    }
    result_ = std::move(result);
    checked_ = true;
    ShowResult();
}

void CVerifyProofDlg::ShowResult() {
    const ProofVerification& v = result_.verification;
    table_->setRowCount(static_cast<int>(v.results.size()));
    int row = 0;
    for (const CriterionResult& r : v.results) {
        const ProofCriterion& c = r.criterion;
        const QString cells[] = {FromUtf8(c.name),
                                 FromUtf8(PatchesText(c)) + QStringLiteral(" (%1)").arg(r.patches),
                                 FromUtf8(std::string(StatisticWord(c.statistic)) + " " +
                                          std::string(MetricWord(c.metric))),
                                 r.patches > 0 ? Fixed(r.value) : QStringLiteral("-"),
                                 Fixed(c.limit),
                                 QString::fromLatin1(VerdictWord(r.passed))};
        for (int column = 0; column < 6; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (column == 5) {
                item->setForeground(r.passed ? QColor(0x2e, 0x7d, 0x32) : QColor(0xc6, 0x28, 0x28));
            }
            table_->setItem(row, column, item);
        }
        ++row;
    }
    table_->resizeColumnsToContents();
    QString text =
        QString::fromLatin1(VerdictWord(v.passed)) +
        QStringLiteral(": dE00 mean %1, max %2").arg(Fixed(v.deltaE00.mean), Fixed(v.deltaE00.max));
    if (!result_.historyProblem.empty()) {
        text += QStringLiteral("\nNot added to the history: ") + FromUtf8(result_.historyProblem);
    }
    verdict_->setText(text);
    verdict_->setStyleSheet(v.passed ? QStringLiteral("color:#2e7d32;font-weight:bold")
                                     : QStringLiteral("color:#c62828;font-weight:bold"));
    label_->setText(FromUtf8(result_.label));
    label_->setCursorPosition(0);
    const std::string svg = VerificationTrendSvg(result_.trend);
    trend_->load(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
    trend_->setFixedSize(trend_->renderer()->defaultSize());
    save_->setEnabled(true);
}

bool CVerifyProofDlg::SaveReport(const QString& path) {
    if (!checked_) {
        return false;
    }
    std::string reason;
    const bool saved =
        WriteVerificationReportHtml(ToUtf8(path), VerificationReportOf(result_),
                                    OnExisting::kReplace, &reason) == AtomicWriteResult::kOk;
    if (!saved) {
        verdict_->setText(verdict_->text() + QStringLiteral("\nThe report was not saved: ") +
                          FromUtf8(reason));
    }
    return saved;
}

}  // namespace vellicor
