#pragma once
// A patch of one screen colour inside a one-pixel outline, as the measuring dialogs, the
// strong-adjustment warning and the simulated instrument show a colour. As a cell of a
// measuring dialog's grid its outline turns red while the cell is selected, and a click on it
// is passed on to whoever listens.

#include <QColor>
#include <QWidget>

#include <functional>

namespace vellicor {

class ColourPatch : public QWidget {
    Q_OBJECT

  public:
    explicit ColourPatch(QWidget* parent = nullptr);

    void SetColour(const QColor& colour);
    void SetSelected(bool selected);
    QColor Colour() const { return colour_; }
    bool Selected() const { return selected_; }
    void OnClicked(std::function<void()> clicked) { clicked_ = std::move(clicked); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QColor colour_ = Qt::white;
    bool selected_ = false;
    std::function<void()> clicked_;
};

}  // namespace vellicor
