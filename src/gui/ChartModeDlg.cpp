#include "gui/ChartModeDlg.h"
#include "gui/ScreenFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "engine/ChartAdjustAim.h"
#include "gui/ChartReadingDlg.h"
#include "gui/DialogHeading.h"
#include "gui/DialogUnits.h"
#include "gui/ViewPrompts.h"
#include "workflow/SystemTexts.h"

namespace vellicor {
namespace {

constexpr int kWidthDlu = 300;
constexpr int kHeightDlu = 263;

struct FileRow {
    ChartFile file;
    const char* label;
    int id;  // the field's; Browse... is id + 1, Clear id + 2
};

constexpr std::array<FileRow, kChartFiles> kRows = {{
    {ChartFile::kTarget, "Target :", 1100},
    {ChartFile::kPrinter, "Printer :", 1110},
    {ChartFile::kAdjusted, "Printer(Adjusted) :", 1120},
}};

QString Name(const char* kind, int id) {
    return QString::fromLatin1(kind) + QString::number(id);
}

std::string LocalPath(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

CChartModeDlg::CChartModeDlg(AdjustSession* session, ViewPrompts* prompts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      session_(session),
      prompts_(prompts) {
    FitOnScreenWhenShown(this);
    setObjectName(QStringLiteral("dialog160"));
    setWindowTitle(DialogTitle(QString::fromUtf8(ModeName(kModeChart))));
    setFont(DialogFont());
    setModal(true);
    const DialogUnits du = DialogUnits::ForFont(font());
    setFixedSize(du.Size(kWidthDlu, kHeightDlu));
    AddDialogHeading(this, du, ModeName(kModeChart), kWidthDlu, 35);

    int y = 52;
    for (const FileRow& row : kRows) {
        auto* label = new QLabel(QString::fromUtf8(row.label), this);
        label->setObjectName(Name("label", row.id));
        du.Place(label, 7, y + 2, 68, 10);
        auto* field = new QLineEdit(this);
        field->setObjectName(Name("edit", row.id));
        field->setReadOnly(true);
        du.Place(field, 76, y, 142, 13);
        fields_[static_cast<size_t>(row.file)] = field;
        auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
        browse->setObjectName(Name("button", row.id + 1));
        browse->setAutoDefault(false);
        du.Place(browse, 222, y, 40, 13);
        auto* clear = new QPushButton(QStringLiteral("Clear"), this);
        clear->setObjectName(Name("button", row.id + 2));
        clear->setAutoDefault(false);
        du.Place(clear, 265, y, 28, 13);
        const ChartFile file = row.file;
        connect(browse, &QPushButton::clicked, this, [this, file] { Browse(file); });
        connect(clear, &QPushButton::clicked, this, [this, file] { Clear(file); });
        y += 17;
    }

    // The proofer's profile: optional, so that colours it cannot reach ask only what it gives.
    auto* prooferLabel = new QLabel(QStringLiteral("Proofer profile :"), this);
    prooferLabel->setObjectName(QStringLiteral("label1130"));
    du.Place(prooferLabel, 7, y + 2, 68, 10);
    proofer_ = new QLineEdit(this);
    proofer_->setObjectName(QStringLiteral("edit1130"));
    proofer_->setReadOnly(true);
    proofer_->setPlaceholderText(QStringLiteral("optional"));
    du.Place(proofer_, 76, y, 142, 13);
    auto* browseProofer = new QPushButton(QStringLiteral("Browse..."), this);
    browseProofer->setObjectName(QStringLiteral("button1131"));
    browseProofer->setAutoDefault(false);
    du.Place(browseProofer, 222, y, 40, 13);
    auto* clearProofer = new QPushButton(QStringLiteral("Clear"), this);
    clearProofer->setObjectName(QStringLiteral("button1132"));
    clearProofer->setAutoDefault(false);
    du.Place(clearProofer, 265, y, 28, 13);
    connect(browseProofer, &QPushButton::clicked, this, &CChartModeDlg::BrowseProofer);
    connect(clearProofer, &QPushButton::clicked, this, [this] { SetProofer({}); });

    auto* aimLabel = new QLabel(QStringLiteral("Aim :"), this);
    aimLabel->setObjectName(QStringLiteral("labelAim"));
    du.Place(aimLabel, 7, 122, 68, 10);
    aim_ = new QComboBox(this);
    aim_->setObjectName(QStringLiteral("comboAim"));
    aim_->setPlaceholderText(QStringLiteral("Choose when the papers differ"));
    aim_->addItem(QStringLiteral("Relative: the proof's paper taken as white"), kChartAimRelative);
    aim_->addItem(QStringLiteral("Absolute: the proof simulates the target's paper"),
                  kChartAimAbsolute);
    aim_->setCurrentIndex(-1);
    du.Place(aim_, 76, 120, 217, 13);
    aimLabel->setBuddy(aim_);
    connect(aim_, &QComboBox::currentIndexChanged, this, &CChartModeDlg::ChooseAim);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("labelSummary"));
    summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    summary_->setWordWrap(true);
    summary_->setFrameStyle(QFrame::Box | QFrame::Sunken);
    summary_->setMargin(4);
    du.Place(summary_, 7, 139, 286, 100);
    // Offered when the files were refused for their measurement conditions, as the command
    // line's --mixed-conditions; the summary then makes room for it.
    mixed_ = new QCheckBox(QString::fromUtf8(kMixedConditionsChoice), this);
    mixed_->setObjectName(QStringLiteral("checkMixedConditions"));
    du.Place(mixed_, 7, 137, 286, 10);
    mixed_->hide();
    summaryWhole_ = du.Rect(7, 139, 286, 100);
    summaryBelowChoice_ = du.Rect(7, 149, 286, 90);
    connect(mixed_, &QCheckBox::toggled, this, [this](bool allowed) {
        sheet_.SetMixedConditions(allowed);
        Refresh();
    });

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("button1"));
    ok_->setDefault(true);
    du.Place(ok_, 91, 245, 50, 14);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("button2"));
    cancel->setAutoDefault(false);
    du.Place(cancel, 158, 245, 50, 14);
    // The printer's measurements read here from a printed chart, in place of a file.
    auto* read = new QPushButton(QStringLiteral("Read Chart..."), this);
    read->setObjectName(QStringLiteral("buttonReadChart"));
    read->setAutoDefault(false);
    read->setToolTip(
        QStringLiteral("Read the printed chart (its .ti2) with chartread into the "
                       "printer's measurements"));
    du.Place(read, 7, 245, 60, 14);
    connect(read, &QPushButton::clicked, this, &CChartModeDlg::ReadChart);
    connect(ok_, &QPushButton::clicked, this, &CChartModeDlg::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    Refresh();
}

void CChartModeDlg::Browse(ChartFile file) {
    const QString path = prompts_->OpenFileName(
        this,
        {QStringLiteral("Measurements (*.ti3 *.txt *.cgats *.it8)"), QStringLiteral("*.* (*)")});
    if (path.isEmpty()) {
        return;
    }
    SetFile(file, path);
}

void CChartModeDlg::SetFile(ChartFile file, const QString& path) {
    if (file == ChartFile::kPrinter) {
        readNote_.clear();
    }
    sheet_.SetPath(file, LocalPath(path));
    fields_[static_cast<size_t>(file)]->setText(QFileInfo(path).fileName());
    fields_[static_cast<size_t>(file)]->setToolTip(path);
    Refresh();
}

void CChartModeDlg::BrowseProofer() {
    const QString path = prompts_->OpenFileName(
        this, {QStringLiteral("Profiles (*.icc *.icm *.ICC *.ICM)"), QStringLiteral("*.* (*)")});
    if (!path.isEmpty()) {
        SetProofer(path);
    }
}

void CChartModeDlg::SetProofer(const QString& path) {
    sheet_.SetProofer(LocalPath(path));
    proofer_->setText(path.isEmpty() ? QString() : QFileInfo(path).fileName());
    proofer_->setToolTip(path);
    Refresh();
}

void CChartModeDlg::ReadChart() {
    const QString chart = prompts_->OpenFileName(
        this, {QStringLiteral("Chart layouts (*.ti2)"), QStringLiteral("*.* (*)")});
    if (chart.isEmpty()) {
        return;
    }
    StartChartReading(this, prompts_, chart,
                      [this](const QString& measurements, const ChartReadingProgress& progress) {
                          SetFile(ChartFile::kPrinter, measurements);
                          readNote_ = ChartReadingNote(measurements, progress);
                          Refresh();
                      });
}

void CChartModeDlg::Clear(ChartFile file) {
    if (file == ChartFile::kPrinter) {
        readNote_.clear();
    }
    sheet_.SetPath(file, {});
    fields_[static_cast<size_t>(file)]->clear();
    fields_[static_cast<size_t>(file)]->setToolTip({});
    Refresh();
}

void CChartModeDlg::ChooseAim(int index) {
    sheet_.SetAim(index < 0 ? kChartAimAsMeasured : aim_->itemData(index).toInt());
    Refresh();
}

void CChartModeDlg::Refresh() {
    QStringList lines;
    if (!readNote_.isEmpty()) {
        lines << readNote_;
    }
    for (const std::string& line : sheet_.Summary()) {
        lines << QString::fromStdString(line);
    }
    // A second pass corrects the first pass's output: said while an adjusted file is given.
    if (!fields_[static_cast<size_t>(ChartFile::kAdjusted)]->text().isEmpty()) {
        lines << QString::fromUtf8(kSecondPassOutputNote);
    }
    const bool offerMixed = sheet_.ConditionsDiffer() || mixed_->isChecked();
    mixed_->setVisible(offerMixed);
    summary_->setGeometry(offerMixed ? summaryBelowChoice_ : summaryWhole_);
    summary_->setText(lines.join(QLatin1Char('\n')));
    ok_->setEnabled(sheet_.CanCommit());
}

void CChartModeDlg::OnOk() {
    if (sheet_.Commit(&session_->work) != 0) {
        prompts_->ShowError(this, QString::fromUtf8(kLessDataMessage));
        return;
    }
    accept();
}

}  // namespace vellicor
