#pragma once
// A patch of one screen colour inside a thin black outline, as the measuring
// dialogs and the strong-adjustment warning show a colour.

#include <QColor>
#include <QWidget>

namespace vellicor {

class ColourPatch : public QWidget {
    Q_OBJECT

  public:
    explicit ColourPatch(QWidget* parent = nullptr);

    void SetColour(const QColor& colour);
    QColor Colour() const { return colour_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor colour_ = Qt::white;
};

}  // namespace vellicor
