#include "gui/ReportPreview.h"

#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include "gui/BackgroundWork.h"
#include "report/ReportPictures.h"
#include "workflow/CorrectionReport.h"

namespace vellicor {
namespace {

// The pictures are drawn for a printed page; the preview shows them at least this large, and
// larger, up to twice their size, as the window gives it room.
constexpr double kScale = 0.62;
constexpr double kLargestScale = 2.0;

void ShowPicture(QSvgWidget* widget, const std::string& svg) {
    widget->load(QByteArray::fromStdString(svg));
    widget->show();
}

}  // namespace

CReportPreview::CReportPreview(AdjustSession* session, QWidget* parent)
    : QWidget(parent), session_(session) {
    setObjectName(QStringLiteral("reportPreview"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    auto* title = new QLabel(QStringLiteral("<b>What the correction does</b>"), this);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("previewSummary"));
    summary_->setWordWrap(true);
    b2aNote_ = new QLabel(this);
    b2aNote_->setObjectName(QStringLiteral("previewB2ANote"));
    b2aNote_->setWordWrap(true);
    b2aNote_->hide();
    chartPass_ = new QLabel(this);
    chartPass_->setObjectName(QStringLiteral("previewChartPass"));
    chartPass_->setWordWrap(true);
    chartPass_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    chartPass_->hide();
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("previewProgress"));
    progress_->setRange(0, 0);  // busy: the report gives no steps
    progress_->setTextVisible(false);
    progress_->hide();

    auto* pictures = new QWidget;
    auto* column = new QVBoxLayout(pictures);
    column->setContentsMargins(0, 0, 0, 0);
    swatches_ = new QSvgWidget(pictures);
    swatches_->setObjectName(QStringLiteral("previewSwatches"));
    maps_ = new QSvgWidget(pictures);
    maps_->setObjectName(QStringLiteral("previewMap"));
    column->addWidget(maps_);
    column->addWidget(swatches_);
    column->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll_ = scroll;
    scroll->setWidget(pictures);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);

    outer->addWidget(title);
    outer->addWidget(summary_);
    outer->addWidget(b2aNote_);
    outer->addWidget(chartPass_);
    outer->addWidget(progress_);
    outer->addWidget(scroll, 1);

    watcher_ = new QFutureWatcher<PreviewResult>(this);
    connect(watcher_, &QFutureWatcher<PreviewResult>::finished, this, [this] {
        // A result for an earlier correction is no longer of interest.
        if (watcher_->property("generation").toULongLong() == generation_) {
            Show(watcher_->result());
        }
    });
    setMinimumWidth(static_cast<int>(700 * kScale) + 40);
    Clear();
}

CReportPreview::~CReportPreview() {
    watcher_->waitForFinished();
}

bool CReportPreview::Busy() const {
    return watcher_->isRunning();
}

void CReportPreview::WaitForReport() {
    if (watcher_->isRunning()) {
        BackgroundWork background(window(), QStringLiteral("Preparing the report..."));
        background.Wait(*watcher_);
    }
    watcher_->waitForFinished();
    if (watcher_->property("generation").toULongLong() == generation_ && progress_->isVisible()) {
        Show(watcher_->result());
    }
}

const ProfileReport* CReportPreview::Report() const {
    return shown_.get();
}

QString CReportPreview::B2ANote() const {
    return shown_ ? b2aNote_->text() : QString();
}

void CReportPreview::Clear() {
    ++generation_;
    shown_.reset();
    b2aNote_->clear();
    b2aNote_->hide();
    chartPass_->clear();
    chartPass_->hide();
    progress_->hide();
    swatches_->hide();
    maps_->hide();
    summary_->setText(
        QStringLiteral("Choose a profile to see, before saving, what the correction does."));
}

void CReportPreview::OnCorrectionChanged(const ChooseProfileResult& chosen) {
    const uint64_t generation = ++generation_;
    shown_.reset();
    b2aNote_->clear();
    b2aNote_->hide();
    summary_->setText(QStringLiteral("Preparing the preview..."));
    progress_->show();
    // Told by the correction itself, so shown at once, while the report is being made.
    QStringList pass;
    for (const std::string& line : ChartPassText(chosen)) {
        pass << QString::fromStdString(line);
    }
    chartPass_->setText(pass.join(QLatin1Char('\n')));
    chartPass_->setVisible(!pass.isEmpty());
    // The worker reads its own copy: the record stays the window's, which may change it
    // (or generate from it) meanwhile.
    auto work = std::make_shared<AdjustWork>(session_->work);
    const std::vector<MeasuredPatch> patches = SessionPatches(*session_);
    const std::array<TableChange, kTableCount> tables = chosen.tables;
    watcher_->waitForFinished();  // at most one worker at a time
    watcher_->setProperty("generation", QVariant::fromValue<qulonglong>(generation));
    watcher_->setFuture(QtConcurrent::run([work, patches, tables] {
        PreviewResult result;
        if (ReportOfWork(work.get(), tables, patches, &result.report, &result.failure) == kOk) {
            result.b2aNote = B2ADisagreementNote(result.report, work->followB2A == 1);
        }
        return result;
    }));
}

void CReportPreview::Show(const PreviewResult& result) {
    progress_->hide();
    if (result.failure.status != kOk) {
        shown_.reset();
        swatches_->hide();
        maps_->hide();
        summary_->setText(QStringLiteral("No preview: ") +
                          QString::fromStdString(result.failure.reason));
        emit reportReady();
        return;
    }
    shown_ = std::make_unique<ProfileReport>(result.report);
    summary_->setText(QString::fromStdString(shown_->summary));
    b2aNote_->setText(QString::fromStdString(result.b2aNote));
    b2aNote_->setVisible(!result.b2aNote.empty());
    ShowPicture(maps_, DeltaMapsSvg(*shown_));
    ShowPicture(swatches_, SwatchesSvg(*shown_));
    FitPictures();
    emit reportReady();
}

double CReportPreview::PictureScale() const {
    int widest = 0;
    for (const QSvgWidget* picture : {maps_, swatches_}) {
        widest = std::max(widest, picture->renderer()->defaultSize().width());
    }
    if (widest <= 0) {
        return kScale;
    }
    const int room = scroll_->viewport()->width() - 4;
    return std::clamp(static_cast<double>(room) / widest, kScale, kLargestScale);
}

void CReportPreview::FitPictures() {
    const double scale = PictureScale();
    for (QSvgWidget* picture : {maps_, swatches_}) {
        const QSize size = picture->renderer()->defaultSize();
        picture->setFixedSize(static_cast<int>(size.width() * scale),
                              static_cast<int>(size.height() * scale));
    }
}

void CReportPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitPictures();
}

}  // namespace vellicor
