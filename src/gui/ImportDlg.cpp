#include "gui/ImportDlg.h"
#include "gui/ScreenFit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "gui/DialogHeading.h"
#include "gui/PromptFileDialogs.h"
#include "workflow/ModeTable.h"
#include "workflow/SystemTexts.h"

namespace vellicor {
namespace {

constexpr std::array<const char*, 3> kFileLabels = {"Target", "Printer", "Printer(Adjusted)"};
constexpr std::array<const char*, 3> kFileNames = {"Target", "Printer", "Adjusted"};
constexpr int kPairRole = Qt::UserRole;
constexpr int kSortRole = Qt::UserRole + 1;

// Numbers sort as numbers, whatever their text.
class SortedItem : public QTableWidgetItem {
  public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem& other) const override {
        return data(kSortRole).toDouble() < other.data(kSortRole).toDouble();
    }
};

}  // namespace

CImportDlg::CImportDlg(int32_t mode, int32_t rowLimit, ViewPrompts* prompts, QWidget* parent)
    : QDialog(parent), picker_(mode, rowLimit), prompts_(prompts) {
    FitOnScreenWhenShown(this);
    setObjectName(QStringLiteral("dialogImport"));
    setWindowTitle(DialogTitle(QStringLiteral("Import Measurements")));
    auto* layout = new QVBoxLayout(this);
    auto* files = new QGridLayout;
    for (size_t file = 0; file < paths_.size(); ++file) {
        const int row = static_cast<int>(file);
        auto* label = new QLabel(QString::fromLatin1(kFileLabels[file]), this);
        paths_[file] = new QLineEdit(this);
        paths_[file]->setObjectName(QStringLiteral("edit") + QString::fromLatin1(kFileNames[file]));
        if (file == 2) {
            paths_[file]->setPlaceholderText(QStringLiteral("optional: a second pass"));
        }
        connect(paths_[file], &QLineEdit::editingFinished, this, [this] { Reload(); });
        auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
        browse->setObjectName(QStringLiteral("browse") + QString::fromLatin1(kFileNames[file]));
        browse->setAutoDefault(false);
        connect(browse, &QPushButton::clicked, this, [this, file] { Browse(file); });
        files->addWidget(label, row, 0);
        files->addWidget(paths_[file], row, 1);
        files->addWidget(browse, row, 2);
    }
    layout->addLayout(files);

    summary_ = new QLabel(QStringLiteral("Choose a target and a printer file."), this);
    summary_->setObjectName(QStringLiteral("labelSummary"));
    summary_->setWordWrap(true);
    summary_->setMinimumHeight(2 * summary_->fontMetrics().lineSpacing() + 4);
    summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(summary_);
    // Offered when the files were refused for their measurement conditions, as the command
    // line's --mixed-conditions.
    mixed_ = new QCheckBox(QString::fromUtf8(kMixedConditionsChoice), this);
    mixed_->setObjectName(QStringLiteral("checkMixedConditions"));
    mixed_->hide();
    connect(mixed_, &QCheckBox::toggled, this, [this](bool allowed) {
        picker_.SetMixedConditions(allowed);
        Reload();
    });
    layout->addWidget(mixed_);

    table_ = new QTableWidget(0, static_cast<int>(kPickerColumns.size()), this);
    table_->setObjectName(QStringLiteral("tablePairs"));
    QStringList headers;
    for (const PickerColumnText& column : kPickerColumns) {
        headers << QString::fromLatin1(column.header);
    }
    table_->setHorizontalHeaderLabels(headers);
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().lineSpacing() + 6);
    connect(table_, &QTableWidget::itemChanged, this, &CImportDlg::ItemChanged);
    layout->addWidget(table_, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setObjectName(QStringLiteral("buttonImport"));
    ok_->setText(QStringLiteral("Import"));
    ok_->setEnabled(false);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("buttonCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(720, 520);
}

void CImportDlg::Browse(size_t file) {
    PromptFileDialogs dialogs(prompts_, this);
    const std::optional<std::string> path = dialogs.ChoosePath(MeasurementImportOpenRequest());
    if (path) {
        paths_.at(file)->setText(QString::fromStdString(*path));
        Reload();
    }
}

void CImportDlg::Reload() {
    const std::string target = paths_[0]->text().toStdString();
    const std::string printer = paths_[1]->text().toStdString();
    if (target.empty() || printer.empty()) {
        return;
    }
    picker_.Load(target, printer, paths_[2]->text().toStdString());
    mixed_->setVisible(picker_.ConditionsDiffer() || mixed_->isChecked());
    FillTable();
}

void CImportDlg::FillTable() {
    filling_ = true;
    table_->setSortingEnabled(false);
    table_->setRowCount(picker_.PairCount());
    for (int32_t pair = 0; pair < picker_.PairCount(); ++pair) {
        for (size_t c = 0; c < kPickerColumns.size(); ++c) {
            const PickerColumn column = kPickerColumns[c].column;
            auto* item = new SortedItem(QString::fromStdString(picker_.Text(pair, column)));
            const MeasurementPair& p = picker_.Pairs()[static_cast<size_t>(pair)];
            double key = pair;
            if (column == PickerColumn::kTarget) {
                key = p.target[0];
            } else if (column == PickerColumn::kPrinter) {
                key = p.printer[0];
            } else if (column == PickerColumn::kAdjusted) {
                key = p.adjusted[0];
            } else if (column == PickerColumn::kDeltaE) {
                key = picker_.DeltaE(pair);
            }
            item->setData(kSortRole, key);
            item->setData(kPairRole, pair);
            if (column == PickerColumn::kPatch) {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(picker_.Chosen(pair) ? Qt::Checked : Qt::Unchecked);
            }
            if (column != PickerColumn::kPatch) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            table_->setItem(pair, static_cast<int>(c), item);
        }
    }
    table_->setColumnHidden(static_cast<int>(PickerColumn::kAdjusted), !picker_.WithAdjusted());
    table_->setSortingEnabled(true);
    // The largest differences first: where a correction matters most.
    table_->sortItems(static_cast<int>(PickerColumn::kDeltaE), Qt::DescendingOrder);
    table_->resizeColumnsToContents();
    table_->horizontalHeader()->setSectionResizeMode(static_cast<int>(PickerColumn::kPatch),
                                                     QHeaderView::Stretch);
    filling_ = false;
    ShowChoice();
}

void CImportDlg::ItemChanged(QTableWidgetItem* item) {
    if (filling_ || item->column() != static_cast<int>(PickerColumn::kPatch)) {
        return;
    }
    const int32_t pair = item->data(kPairRole).toInt();
    if (!picker_.SetChosen(pair, item->checkState() == Qt::Checked)) {
        // The dialog's rows are all taken: the box shows what the picker holds.
        filling_ = true;
        item->setCheckState(picker_.Chosen(pair) ? Qt::Checked : Qt::Unchecked);
        filling_ = false;
    }
    ShowChoice();
}

void CImportDlg::ShowChoice() {
    QString text = QString::fromStdString(picker_.Summary());
    const ModeRow* mode = ModeRowOf(picker_.Mode());
    if (picker_.PairCount() > picker_.RowLimit() && mode != nullptr && mode->rowChoice != nullptr) {
        text += QStringLiteral(".\nFirst chosen: ") + QString::fromLatin1(mode->rowChoice) +
                QLatin1Char('.');
    }
    if (picker_.PairCount() > 0 && picker_.ConditionsDiffer()) {
        text +=
            QStringLiteral("\nWarning: ") + QString::fromStdString(picker_.ConditionsDifference());
    }
    summary_->setText(text);
    ok_->setEnabled(picker_.ChosenCount() > 0);
}

}  // namespace vellicor
