#pragma once
// Beside the form: what the chosen correction does, as the report draws it (the summary line,
// the swatches before and after, the map of where it acts). The report is made on a worker
// thread from a copy of the record, so that a large profile never holds up the window; a
// busy bar shows meanwhile.

#include <QFutureWatcher>
#include <QWidget>

#include <memory>
#include <string>

#include "report/ProfileReport.h"
#include "workflow/AdjustSession.h"
#include "workflow/ProfileWorkflow.h"

class QLabel;
class QProgressBar;
class QScrollArea;
class QSvgWidget;

namespace vellicor {

struct PreviewResult {
    Failure failure;  // status kOk: the report was made
    ProfileReport report;
    std::string b2aNote;  // B2ADisagreementNote of the report
};

class CReportPreview : public QWidget {
    Q_OBJECT

  public:
    explicit CReportPreview(AdjustSession* session, QWidget* parent = nullptr);
    ~CReportPreview() override;

    // True while a report is being made.
    bool Busy() const;
    // Waits for the report being made, if any.
    void WaitForReport();
    // The report shown, or null (none made yet, or the last one failed).
    const ProfileReport* Report() const;
    // How large the pictures are drawn against their page size: they fill the preview's width,
    // within limits, so a larger window shows them larger.
    double PictureScale() const;
    // What the carried-over B2A tables disagree by, shown under the summary; empty when they
    // agree, follow, or no report is shown.
    QString B2ANote() const;

  public slots:
    // The one entry point: the session's record holds a new correction of its profile, told
    // by `chosen`. Whatever was being made for an earlier one is dropped.
    void OnCorrectionChanged(const vellicor::ChooseProfileResult& chosen);
    // No profile is chosen: the preview says how to get one.
    void Clear();

  signals:
    void reportReady();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Show(const PreviewResult& result);
    void FitPictures();

    AdjustSession* session_;
    QLabel* summary_ = nullptr;
    QLabel* b2aNote_ = nullptr;
    QLabel* chartPass_ = nullptr;  // after a chart correction: the noise and what to do next
    QProgressBar* progress_ = nullptr;
    QSvgWidget* swatches_ = nullptr;
    QSvgWidget* maps_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QFutureWatcher<PreviewResult>* watcher_ = nullptr;
    uint64_t generation_ = 0;
    std::unique_ptr<ProfileReport> shown_;
};

}  // namespace vellicor
