#include "gui/CalibrationPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "instrument/CalibrationSequence.h"

namespace vellicor {
namespace {

constexpr int kCaptionHeight = 16;

// The plate: a grey border holding a black and a white patch.
constexpr QRect kPlate(20, 24, 130, 44);
constexpr QRect kBlackPatch(30, 32, 45, 28);
constexpr QRect kWhitePatch(95, 32, 45, 28);

void DrawCaption(QPainter* painter, const char* caption) {
    QFont font = painter->font();
    font.setPixelSize(12);
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(Qt::black);
    painter->drawText(QRect(0, 2, kCalibrationPictureWidth, kCaptionHeight), Qt::AlignCenter,
                      QString::fromLatin1(caption));
}

void DrawPlate(QPainter* painter) {
    painter->setPen(QPen(Qt::black, 1));
    painter->setBrush(QColor(150, 150, 150));
    painter->drawRoundedRect(kPlate, 4, 4);
    painter->setBrush(QColor(10, 10, 10));
    painter->drawRect(kBlackPatch);
    painter->setBrush(Qt::white);
    painter->drawRect(kWhitePatch);
}

// A red arrow pointing down at the middle of a patch's top edge.
void DrawArrow(QPainter* painter, const QRect& patch) {
    const qreal x = patch.center().x();
    const qreal tip = patch.top() + 10;
    QPolygonF arrow;
    arrow << QPointF(x, tip) << QPointF(x - 7, tip - 9) << QPointF(x - 3, tip - 9)
          << QPointF(x - 3, tip - 18) << QPointF(x + 3, tip - 18) << QPointF(x + 3, tip - 9)
          << QPointF(x + 7, tip - 9);
    painter->setPen(QPen(QColor(120, 0, 0), 1));
    painter->setBrush(QColor(220, 30, 30));
    painter->drawPolygon(arrow);
}

// The instrument seen from the side, its aperture resting on the plate.
void DrawInstrument(QPainter* painter) {
    painter->setPen(QPen(Qt::black, 1));
    painter->setBrush(QColor(70, 90, 120));
    QPainterPath body;
    body.addRoundedRect(QRectF(52, 20, 66, 32), 8, 8);
    painter->drawPath(body);
    painter->setBrush(QColor(40, 40, 40));
    painter->drawRect(QRect(78, 52, 14, 8));
    painter->setBrush(QColor(240, 200, 40));
    painter->drawEllipse(QRect(62, 28, 10, 10));
}

void DrawTick(QPainter* painter) {
    painter->setPen(QPen(QColor(20, 140, 50), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    QPolygonF tick;
    tick << QPointF(62, 44) << QPointF(78, 60) << QPointF(108, 26);
    painter->drawPolyline(tick);
}

}  // namespace

QPixmap CalibrationPicture(int32_t picture) {
    QPixmap pixmap(kCalibrationPictureWidth, kCalibrationPictureHeight);
    pixmap.fill(QColor(236, 236, 236));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (picture) {
        case kPictureBlack:
            DrawCaption(&painter, "Black Calibration");
            DrawPlate(&painter);
            DrawArrow(&painter, kBlackPatch);
            break;
        case kPictureWhite:
            DrawCaption(&painter, "White Calibration");
            DrawPlate(&painter);
            DrawArrow(&painter, kWhitePatch);
            break;
        case kPictureCalibrating:
            DrawCaption(&painter, "Calibrate");
            DrawPlate(&painter);
            DrawInstrument(&painter);
            break;
        case kPictureDone:
            DrawCaption(&painter, "Done");
            DrawTick(&painter);
            break;
        default:
            break;
    }
    return pixmap;
}

}  // namespace vellicor
