#pragma once
// The pane that reads a chart with chartread: what the program says as it says it, a button
// for each answer its prompt takes (or the key the button names), and Cancel, which ends the
// reading with what was read saved. chartread runs on a thread of the pool; the window goes on
// answering meanwhile. A view over measure's ChartReadingPane.

#include <QDialog>
#include <QFuture>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

#include "measure/ChartReadingPane.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vellicor {

class ViewPrompts;

class CChartReadingDlg : public QDialog, public ChartReadingView {
    Q_OBJECT

  public:
    CChartReadingDlg(ChartReadingRequest request, QWidget* parent);
    ~CChartReadingDlg() override;

    void ShowReading(const ChartReadingProgress& progress) override;
    // Closing the pane cancels the reading and keeps what was read; the pane closes once
    // chartread has saved it.
    void reject() override;

  signals:
    // The reading ended (read, cancelled with what was read, or failed); the pane closes after.
    void readingEnded(const vellicor::ChartReadingProgress& progress);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Poll();

    std::unique_ptr<ChartReadingPane> pane_;
    QFuture<void> running_;
    QTimer poll_;
    QPlainTextEdit* words_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* busy_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::map<ChartChoice, QPushButton*> buttons_;
    bool ended_ = false;
};

// Reads `chart` (NAME.ti2) into measurements the user names (NAME.ti3 beside it is proposed):
// the pane opens over `owner`, window-modal, and `onRead` is called with the measurements'
// path once something was read; a reading that read nothing or failed is shown as an error.
// False when it did not start (no name given, or the name would replace another chart).
bool StartChartReading(
    QWidget* owner, ViewPrompts* prompts, const QString& chart,
    std::function<void(const QString& measurements, const ChartReadingProgress& progress)> onRead);

// What a dialog says of a reading that filled it: the patches and where they went.
QString ChartReadingNote(const QString& measurements, const ChartReadingProgress& progress);

}  // namespace vellicor
