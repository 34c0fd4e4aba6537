#include "gui/BackgroundWork.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>

#include "workflow/SystemTexts.h"

namespace vellicor {
namespace {

// Below this a wait needs no dialog: the wait cursor says enough.
constexpr int kProgressDelayMs = 300;

}  // namespace

BackgroundWork::BackgroundWork(QWidget* owner, QString label)
    : owner_(owner), label_(std::move(label)) {
    delay_.setSingleShot(true);
    delay_.setInterval(kProgressDelayMs);
    QObject::connect(&delay_, &QTimer::timeout, &context_, [this] { ShowProgress(); });
}

BackgroundWork::~BackgroundWork() = default;

void BackgroundWork::Wait(QFutureWatcherBase& watcher) {
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    if (watcher.isFinished()) {
        return;
    }
    delay_.start();
    // Painting, timers and the window system's events go on; the user's input waits, so that
    // nothing can change the record the work is using.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    delay_.stop();
    HideProgress();
}

bool BackgroundWork::AskOnInterfaceThread(const std::function<bool()>& ask) {
    if (QThread::currentThread() == context_.thread()) {
        return ask();
    }
    bool answer = false;
    QMetaObject::invokeMethod(
        &context_,
        [&] {
            const bool waiting = delay_.isActive() || progress_ != nullptr;
            delay_.stop();
            HideProgress();
            answer = ask();
            if (waiting) {
                delay_.start();
            }
        },
        Qt::BlockingQueuedConnection);
    return answer;
}

void BackgroundWork::ShowProgress() {
    progress_ = std::make_unique<QProgressDialog>(label_, QString(), 0, 0, owner_);
    progress_->setObjectName(QStringLiteral("backgroundProgress"));
    progress_->setWindowTitle(QString::fromUtf8(kProductTitle));
    progress_->setWindowModality(Qt::WindowModal);
    progress_->setCancelButton(nullptr);
    progress_->setMinimumDuration(0);
    progress_->show();
}

void BackgroundWork::HideProgress() {
    progress_.reset();
}

}  // namespace vellicor
