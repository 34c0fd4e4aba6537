#pragma once
// Long work off the interface thread. The caller waits for the result as it would for a direct
// call, while the window goes on painting and, after a moment, shows that it is busy. Clicks
// and keys meanwhile wait until the work is done, as they would have for a direct call.

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class QProgressDialog;
class QWidget;

namespace vellicor {

class BackgroundWork {
  public:
    // The progress names `label` and is shown over `owner` (window-modal).
    BackgroundWork(QWidget* owner, QString label);
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // Runs `work` on the pool's thread and returns its result.
    template <typename Work>
    std::invoke_result_t<Work> Run(Work work) {
        QFutureWatcher<std::invoke_result_t<Work>> watcher;
        watcher.setFuture(QtConcurrent::run(std::move(work)));
        Wait(watcher);
        return watcher.result();
    }

    // Until the future `watcher` follows has finished.
    void Wait(QFutureWatcherBase& watcher);

    // For the work's thread: `ask` runs on the interface thread (where dialogs live) and its
    // answer is returned, with the progress out of the way of the question.
    bool AskOnInterfaceThread(const std::function<bool()>& ask);

  private:
    void ShowProgress();
    void HideProgress();

    QWidget* owner_;
    QString label_;
    QObject context_;  // lives on the interface thread
    QTimer delay_;     // a short work never flashes a dialog
    std::unique_ptr<QProgressDialog> progress_;
};

}  // namespace vellicor
