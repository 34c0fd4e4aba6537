#include "gui/SheetPatch.h"

#include <QMouseEvent>
#include <QPainter>

namespace vellicor {

SheetPatch::SheetPatch(QWidget* parent) : QWidget(parent) {}

void SheetPatch::SetColour(const QColor& colour) {
    if (colour_ != colour) {
        colour_ = colour;
        update();
    }
}

void SheetPatch::SetSelected(bool selected) {
    if (selected_ != selected) {
        selected_ = selected;
        update();
    }
}

void SheetPatch::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setPen(QPen(selected_ ? QColor(255, 0, 0) : QColor(0, 0, 0), 0));
    painter.setBrush(colour_);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void SheetPatch::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && clicked_) {
        clicked_();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace vellicor
