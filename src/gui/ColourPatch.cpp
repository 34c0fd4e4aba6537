#include "gui/ColourPatch.h"

#include <QMouseEvent>
#include <QPainter>

namespace vellicor {

ColourPatch::ColourPatch(QWidget* parent) : QWidget(parent) {}

void ColourPatch::SetColour(const QColor& colour) {
    if (colour_ != colour) {
        colour_ = colour;
        update();
    }
}

void ColourPatch::SetSelected(bool selected) {
    if (selected_ != selected) {
        selected_ = selected;
        update();
    }
}

void ColourPatch::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setPen(QPen(selected_ ? QColor(255, 0, 0) : QColor(0, 0, 0), 0));
    painter.setBrush(colour_);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ColourPatch::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && clicked_) {
        clicked_();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace vellicor
