#include "gui/VerifyProofDlg.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <ctime>

#include "verify/ProofCriteria.h"
#include "verify/ProofLabel.h"

namespace vellicor {
namespace {

constexpr int kTrendHeight = 220;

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

CVerifyProofDlg::CVerifyProofDlg(QWidget* parent) : QDialog(parent) {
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
        CriteriaReport report;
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

void CVerifyProofDlg::Browse(QLineEdit* edit, const QString& caption) {
    const QString path = QFileDialog::getOpenFileName(this, caption, edit->text());
    if (!path.isEmpty()) {
        edit->setText(path);
    }
}

void CVerifyProofDlg::Verify() {
    ProofCheckRequest request;
    request.proofPath = ToUtf8(proof_->text());
    (aimKind_->currentIndex() == 0 ? request.profilePath : request.targetPath) =
        ToUtf8(aim_->text());
    request.absoluteAim = colorimetry_->currentIndex() == 0;
    request.criteria = ToUtf8(criteria_->currentData().toString());
    request.printerName = ToUtf8(printerName_->text());
    request.when = std::time(nullptr);
    ProofCheckResult result;
    if (CheckProof(request, &result) != 0) {
        checked_ = false;
        save_->setEnabled(false);
        table_->setRowCount(0);
        label_->clear();
        trend_->load(QByteArray());
        verdict_->setText(FromUtf8(result.message) + QStringLiteral("\n") +
                          FromUtf8(result.reason));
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
