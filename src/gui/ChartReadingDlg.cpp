#include "gui/ChartReadingDlg.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

#include "gui/ScreenFit.h"
#include "gui/ViewPrompts.h"
#include "workflow/SystemTexts.h"

namespace vellicor {
namespace {

// How often the pane looks at what chartread said: quick enough to feel immediate.
constexpr int kPollMs = 30;

// The buttons, in the order they stand; each shows while its prompt offers it.
struct ButtonRow {
    ChartChoice choice;
    const char* name;
};
constexpr ButtonRow kButtons[] = {
    {ChartChoice::kRead, "choiceRead"},       {ChartChoice::kReadAgain, "choiceReadAgain"},
    {ChartChoice::kSkipStrip, "choiceSkip"},  {ChartChoice::kBack, "choiceBack"},
    {ChartChoice::kForward, "choiceForward"}, {ChartChoice::kFinish, "choiceFinish"},
    {ChartChoice::kYes, "choiceYes"},         {ChartChoice::kNo, "choiceNo"},
    {ChartChoice::kGoOn, "choiceGoOn"},
};

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string LocalPath(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString KeyName(char key) {
    return key == ' ' ? QStringLiteral("Space") : QString(QChar::fromLatin1(key)).toUpper();
}

QString StatusText(const ChartReadingProgress& p) {
    QStringList read;
    for (const std::string& strip : p.stripsRead) {
        read << FromUtf8(strip);
    }
    QString text;
    if (!p.strip.empty()) {
        text = QStringLiteral("At strip %1. ").arg(FromUtf8(p.strip));
    }
    text += read.isEmpty() ? QStringLiteral("No strip read yet.")
                           : QStringLiteral("Read: %1.").arg(read.join(QStringLiteral(", ")));
    if (p.misreads > 0) {
        text += QStringLiteral(" Misread: %1.").arg(p.misreads);
    }
    if (p.cancelling && !p.finished) {
        text += QStringLiteral(" Cancelled: saving what was read...");
    } else if (p.prompt == ChartPrompt::kNone && !p.finished) {
        text += QStringLiteral(" chartread is at work...");
    }
    return text;
}

}  // namespace

CChartReadingDlg::CChartReadingDlg(ChartReadingRequest request, QWidget* parent)
    : QDialog(parent), pane_(std::make_unique<ChartReadingPane>(std::move(request))) {
    setObjectName(QStringLiteral("chartReadingDialog"));
    setWindowTitle(QStringLiteral("Read Chart"));
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    words_ = new QPlainTextEdit(this);
    words_->setObjectName(QStringLiteral("chartreadWords"));
    words_->setReadOnly(true);
    // The keys go to the pane, never to a control that would take a blank as its own click.
    words_->setFocusPolicy(Qt::NoFocus);
    words_->setMinimumSize(280, 100);
    words_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(words_, 1);
    auto* statusRow = new QHBoxLayout;
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("readingStatus"));
    status_->setWordWrap(true);
    statusRow->addWidget(status_, 1);
    layout->addLayout(statusRow);
    busy_ = new QProgressBar(this);
    busy_->setObjectName(QStringLiteral("readingBusy"));
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    // Shown only while chartread is at work, without the pane's rows moving meanwhile.
    QSizePolicy keepPlace = busy_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    busy_->setSizePolicy(keepPlace);
    layout->addWidget(busy_);
    auto* row = new QHBoxLayout;
    for (const ButtonRow& b : kButtons) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        button->hide();
        const ChartChoice choice = b.choice;
        connect(button, &QPushButton::clicked, this, [this, choice] {
            pane_->Choose(choice);
            Poll();
        });
        row->addWidget(button);
        buttons_[choice] = button;
    }
    row->addStretch(1);
    // Beside the state rather than among the answers, where it is not pressed for one.
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancelReading"));
    cancel_->setFocusPolicy(Qt::NoFocus);
    cancel_->setAutoDefault(false);
    cancel_->setToolTip(QStringLiteral("Ends the reading; what was read is kept (Esc)"));
    connect(cancel_, &QPushButton::clicked, this, &CChartReadingDlg::reject);
    statusRow->addWidget(cancel_, 0, Qt::AlignTop);
    layout->addLayout(row);
    resize(600, 380);
    FitOnScreenWhenShown(this);

    ChartReadingPane* pane = pane_.get();
    running_ = QtConcurrent::run([pane] { pane->Run(); });
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &CChartReadingDlg::Poll);
    poll_.start();
    Poll();
}

CChartReadingDlg::~CChartReadingDlg() {
    poll_.stop();
    // A pane closed before the end still lets chartread save and end; nothing is left running.
    pane_->Cancel();
    running_.waitForFinished();
}

void CChartReadingDlg::Poll() {
    if (ended_ || !pane_->Refresh(this)) {
        return;
    }
    ended_ = true;
    poll_.stop();
    running_.waitForFinished();
    emit readingEnded(pane_->Progress());
    accept();
}

void CChartReadingDlg::ShowReading(const ChartReadingProgress& progress) {
    const QString words = FromUtf8(progress.words);
    if (words_->toPlainText() != words) {
        words_->setPlainText(words);
        words_->verticalScrollBar()->setValue(words_->verticalScrollBar()->maximum());
    }
    status_->setText(StatusText(progress));
    busy_->setVisible(progress.prompt == ChartPrompt::kNone && !progress.finished);
    for (const auto& [choice, button] : buttons_) {
        button->hide();
    }
    for (const ChartChoiceOffer& offer : progress.choices) {
        QPushButton* button = buttons_.at(offer.choice);
        button->setText(FromUtf8(offer.label) + QStringLiteral(" (") + KeyName(offer.key) +
                        QStringLiteral(")"));
        button->show();
    }
    cancel_->setEnabled(!progress.cancelling && !progress.finished);
}

void CChartReadingDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    const QString text = event->text();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        pane_->PressKey('\r');
    } else if (text.size() == 1 && text[0].unicode() < 0x80) {
        pane_->PressKey(static_cast<char>(text[0].toLower().unicode()));
    } else {
        QDialog::keyPressEvent(event);
        return;
    }
    Poll();
}

void CChartReadingDlg::reject() {
    if (ended_) {
        QDialog::reject();
        return;
    }
    pane_->Cancel();
    Poll();
}

bool StartChartReading(
    QWidget* owner, ViewPrompts* prompts, const QString& chart,
    std::function<void(const QString& measurements, const ChartReadingProgress& progress)> onRead) {
    const QFileInfo info(chart);
    const QString proposed =
        info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".ti3");
    QString output = prompts->SaveFileName(
        owner, proposed, {QStringLiteral("Measurements (*.ti3)")}, QStringLiteral("ti3"));
    if (output.isEmpty()) {
        return false;
    }
    if (!output.endsWith(QStringLiteral(".ti3"))) {
        output += QStringLiteral(".ti3");
    }
    const std::string conflict = ChartLayoutConflict(LocalPath(chart), LocalPath(output));
    if (!conflict.empty()) {
        prompts->ShowErrorWithDetail(owner, QStringLiteral("The chart was not read."),
                                     FromUtf8(conflict));
        return false;
    }
    ChartReadingRequest request;
    request.chartPath = LocalPath(chart);
    request.outputPath = LocalPath(output);
    // The save dialog asked before an existing file of that name is replaced.
    request.replace = QFileInfo::exists(output);
    auto* pane = new CChartReadingDlg(std::move(request), owner);
    pane->setAttribute(Qt::WA_DeleteOnClose);
    pane->setWindowModality(Qt::WindowModal);
    QObject::connect(pane, &CChartReadingDlg::readingEnded, owner,
                     [owner, prompts, output, onRead](const ChartReadingProgress& progress) {
                         if (progress.status != 0) {
                             prompts->ShowErrorWithDetail(
                                 owner, QStringLiteral("The chart could not be read."),
                                 FromUtf8(progress.report.reason));
                             return;
                         }
                         onRead(output, progress);
                     });
    pane->open();
    return true;
}

QString ChartReadingNote(const QString& measurements, const ChartReadingProgress& progress) {
    QString note = QStringLiteral("%1: %2 patches read with chartread")
                       .arg(QFileInfo(measurements).fileName())
                       .arg(progress.report.measurements.patches.size());
    if (progress.report.cancelled) {
        note += QStringLiteral(", ended early with what was read");
    }
    return note + QLatin1Char('.');
}

}  // namespace vellicor
