#include "gui/ColourPatch.h"

#include <QPainter>

namespace vellicor {

ColourPatch::ColourPatch(QWidget* parent) : QWidget(parent) {}

void ColourPatch::SetColour(const QColor& colour) {
    if (colour_ != colour) {
        colour_ = colour;
        update();
    }
}

void ColourPatch::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(colour_);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace vellicor
