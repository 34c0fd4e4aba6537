#pragma once
// The version box: the two logos, the version and the maker's notice. It has no
// buttons; it closes itself after three seconds, or at once on Enter or Esc.

#include <QBasicTimer>
#include <QDialog>

namespace vellicor {

inline constexpr int kSplashMilliseconds = 3000;

class CSplashDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CSplashDlg(QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QBasicTimer closeTimer_;
};

}  // namespace vellicor
