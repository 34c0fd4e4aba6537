#pragma once
// Helpers for driving the real widgets: answering a modal dialog the way a user
// would, clicking controls by name, and a stand-in for the file dialogs and boxes.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/ProfileGenerator.h"

#include "gui/ViewPrompts.h"

namespace vellicor::guitest {

// How long a test waits for something that must happen before it calls it a hang. Only a
// guard: every wait ends as soon as its condition holds, so a busy machine is slower, never
// failed, and nothing here is a claim about speed.
inline constexpr int kGuardMs = 60000;

// Waits, polling, for a modal widget of type T to become the active modal widget and
// runs `action` on it once. If none appears in time, or the one answered is still open
// that long after the action, it is rejected so that the test fails instead of hanging.
template <typename T>
class ModalAnswer {
  public:
    using Action = std::function<void(T*)>;

    explicit ModalAnswer(Action action, int timeoutMs = kGuardMs)
        : action_(std::move(action)), timer_(std::make_unique<QTimer>()) {
        timer_->setInterval(10);
        QObject::connect(timer_.get(), &QTimer::timeout, [this, timeoutMs] {
            waited_ += timer_->interval();
            if (answered_) {
                if (answeredWidget_.isNull() || !answeredWidget_->isVisible()) {
                    timer_->stop();
                } else if (waited_ >= timeoutMs) {
                    timer_->stop();
                    RejectOpenDialog(answeredWidget_.data());
                }
                return;
            }
            if (auto* widget = qobject_cast<T*>(QApplication::activeModalWidget())) {
                answered_ = true;
                answeredWidget_ = widget;
                waited_ = 0;
                action_(widget);
                return;
            }
            if (waited_ >= timeoutMs) {
                timer_->stop();
                RejectOpenDialog(QApplication::activeModalWidget());
            }
        });
        timer_->start();
    }

    bool Answered() const { return answered_; }

  private:
    static void RejectOpenDialog(QWidget* widget) {
        if (auto* dialog = qobject_cast<QDialog*>(widget)) {
            dialog->reject();
        }
    }

    Action action_;
    std::unique_ptr<QTimer> timer_;
    QPointer<QWidget> answeredWidget_;
    int waited_ = 0;
    bool answered_ = false;
};

template <typename T = QWidget>
T* Child(QObject* parent, const char* name) {
    return parent->findChild<T*>(QString::fromLatin1(name));
}

// Types over a file dialog's name field, as a user does. selectFile() is no substitute on a
// shown dialog: it leaves the field alone while the field has the focus, which depends on
// when the window was activated, so a test using it passed or failed by the machine's speed.
inline void TypeFileName(QFileDialog* dialog, const QString& name) {
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit != nullptr);
    edit->setText(name);
}

inline QString FileNameField(QFileDialog* dialog) {
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return edit != nullptr ? edit->text() : QString();
}

// Presses a shown file dialog's Open or Save once its own validation offers it (which may
// need its folder read), as a user does.
inline void PressAcceptWhenOffered(QFileDialog* dialog) {
    auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(box != nullptr);
    QPushButton* button =
        box->button(dialog->acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                    : QDialogButtonBox::Save);
    QVERIFY(button != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), kGuardMs);
    button->click();
}

// Chooses the file at the absolute `path` in a shown file dialog: types it, checks the dialog
// takes it as its selection, presses Open or Save. Fails, leaving the dialog open for the
// guard to reject, when the dialog would not take the file.
inline void ChooseInFileDialog(QFileDialog* dialog, const QString& path) {
    TypeFileName(dialog, path);
    QCOMPARE(dialog->selectedFiles(), QStringList{path});
    PressAcceptWhenOffered(dialog);
    QVERIFY(!dialog->isVisible());
}

// A click where a user clicks: on the button's face, or for a radio button on its
// indicator (the middle of a wide radio button can lie outside its clickable area).
inline void Click(QAbstractButton* button) {
    if (qobject_cast<QRadioButton*>(button) != nullptr) {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    } else {
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

inline void Click(QObject* parent, const char* name) {
    auto* button = Child<QAbstractButton>(parent, name);
    QVERIFY2(button != nullptr, name);
    Click(button);
}

// Answers in place of the user: file names from a script, boxes recorded.
class ScriptedPrompts : public ViewPrompts {
  public:
    QStringList openAnswers;  // taken in order; none left: cancelled
    QStringList saveAnswers;
    QStringList errors;
    QStringList details;  // of the boxes with a detail part, in order
    // Answers to "save first?", taken in order; none left: discard, as if never asked.
    std::vector<SaveChoice> saveChoices;
    QStringList saveQuestions;
    int versionBoxes = 0;
    int openAsked = 0;
    int saveAsked = 0;
    QStringList openFilters;
    QStringList saveFilters;
    QString proposed;
    QString defaultSuffix;
    bool overrideCursorAtError = false;

    QString OpenFileName(QWidget*, const QStringList& filters) override {
        ++openAsked;
        openFilters = filters;
        return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
    }
    QString SaveFileName(QWidget*, const QString& name, const QStringList& filters,
                         const QString& suffix) override {
        ++saveAsked;
        proposed = name;
        saveFilters = filters;
        defaultSuffix = suffix;
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }
    void ShowError(QWidget*, const QString& text) override {
        overrideCursorAtError = QApplication::overrideCursor() != nullptr;
        errors << text;
    }
    void ShowErrorWithDetail(QWidget* owner, const QString& text, const QString& detail) override {
        ShowError(owner, text);
        details << detail;
    }
    SaveChoice AskSaveChanges(QWidget*, const QString& question) override {
        saveQuestions << question;
        if (saveChoices.empty()) {
            return SaveChoice::kDiscard;
        }
        const SaveChoice choice = saveChoices.front();
        saveChoices.erase(saveChoices.begin());
        return choice;
    }
    // Answers to "replace this file?", taken in order; none left: no.
    std::vector<bool> replaceAnswers;
    QStringList replaceAsked;
    bool AskReplaceFile(QWidget*, const QString& path) override {
        replaceAsked << path;
        if (replaceAnswers.empty()) {
            return false;
        }
        const bool answer = replaceAnswers.front();
        replaceAnswers.erase(replaceAnswers.begin());
        return answer;
    }
    void ShowVersionBox(QWidget*) override { ++versionBoxes; }
    QStringList opened;  // documents the program asked the desktop to open
    void OpenDocument(const QString& path) override { opened << path; }
};

// A profile file with its header's creation date cleared, and the identifier computed over
// it: two writes of the same adjustment differ only there.
inline std::vector<uint8_t> ProfileWithoutDate(const std::string& path) {
    std::vector<uint8_t> bytes = fixtures::ReadFileBytes(path);
    constexpr size_t kDateOffset = 24;
    constexpr size_t kDateSize = 12;
    constexpr size_t kIdOffset = 84;
    constexpr size_t kIdSize = 16;
    if (bytes.size() >= kIdOffset + kIdSize) {
        std::fill(bytes.begin() + kDateOffset, bytes.begin() + kDateOffset + kDateSize, 0);
        std::fill(bytes.begin() + kIdOffset, bytes.begin() + kIdOffset + kIdSize, 0);
    }
    return bytes;
}

}  // namespace vellicor::guitest
