#include "gui/Artwork.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace vellicor {
namespace {

const QColor kCyan(0, 158, 224);
const QColor kMagenta(229, 0, 126);
const QColor kYellow(255, 228, 0);
const QColor kInk(35, 31, 32);

QImage BlankImage(QSize size, qreal ratio) {
    const QSize device(std::max(1, static_cast<int>(std::lround(size.width() * ratio))),
                       std::max(1, static_cast<int>(std::lround(size.height() * ratio))));
    QImage image(device, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// Three translucent ink discs overprinted as on paper: where two meet, their
// product shows (cyan over yellow gives green, and so on).
void DrawInkDiscs(QPainter* p, const QRectF& box) {
    const qreal side = std::min(box.width(), box.height());
    const qreal r = side * 0.3;
    const QPointF centre = box.center();
    const qreal offset = side * 0.17;
    const QPointF centres[3] = {
        centre + QPointF(0, -offset),
        centre + QPointF(-offset * 0.87, offset * 0.5),
        centre + QPointF(offset * 0.87, offset * 0.5),
    };
    const QColor inks[3] = {kCyan, kMagenta, kYellow};
    p->save();
    p->setPen(Qt::NoPen);
    p->setCompositionMode(QPainter::CompositionMode_Multiply);
    for (int i = 0; i < 3; ++i) {
        p->setBrush(inks[i]);
        p->drawEllipse(centres[i], r, r);
    }
    p->restore();
}

QFont FittedFont(const QString& family, const QString& text, const QSizeF& box, bool italic) {
    QFont font(family);
    font.setStyleHint(italic ? QFont::Serif : QFont::SansSerif);
    font.setBold(true);
    font.setItalic(italic);
    qreal pixels = box.height();
    for (; pixels > 4; pixels -= 0.5) {
        font.setPixelSize(static_cast<int>(pixels));
        const QFontMetricsF metrics(font);
        if (metrics.horizontalAdvance(text) <= box.width() &&
            metrics.ascent() + metrics.descent() <= box.height() * 1.15) {
            break;
        }
    }
    return font;
}

}  // namespace

QPixmap MakerMarkPixmap(QSize size, qreal ratio) {
    QImage image = BlankImage(size, ratio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();
    DrawInkDiscs(&p, QRectF(0, 0, h, h));

    const QString name = QStringLiteral("VARNO");
    const QRectF textBox(h + 2, h * 0.22, w - h - 3, h * 0.46);
    p.setFont(FittedFont(QStringLiteral("Sans Serif"), name, textBox.size(), false));
    p.setPen(kInk);
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, name);
    // The key plate: a black rule under the name.
    p.fillRect(QRectF(h + 2, h * 0.74, w - h - 3, std::max(1.0, h * 0.06)), kInk);
    p.end();
    return QPixmap::fromImage(image);
}

QPixmap WordmarkPixmap(QSize size, qreal ratio) {
    QImage image = BlankImage(size, ratio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal stripe = std::max(2.0, h * 0.1);

    const QString name = QStringLiteral("Vellicor");
    const QRectF textBox(0, 0, w, h - stripe - 2);
    p.setFont(FittedFont(QStringLiteral("Serif"), name, textBox.size(), true));
    QLinearGradient ink(0, 0, w, 0);
    ink.setColorAt(0, QColor(0, 84, 140));
    ink.setColorAt(1, QColor(110, 20, 90));
    p.setPen(QPen(QBrush(ink), 1));
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignBottom, name);

    // Four ink swatches, the order a press prints them.
    const QColor inks[4] = {kCyan, kMagenta, kYellow, kInk};
    const qreal swatch = w / 4;
    for (int i = 0; i < 4; ++i) {
        p.fillRect(QRectF(i * swatch, h - stripe, swatch, stripe), inks[i]);
    }
    p.end();
    return QPixmap::fromImage(image);
}

QPixmap QuestionIconPixmap(qreal ratio) {
    const qreal s = kQuestionIconPixels;
    QImage image = BlankImage(QSize(kQuestionIconPixels, kQuestionIconPixels), ratio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // A white speech bubble with a tail to the lower left.
    QPainterPath bubble;
    bubble.addEllipse(QRectF(s * 0.06, s * 0.04, s * 0.88, s * 0.72));
    QPainterPath tail;
    tail.moveTo(s * 0.24, s * 0.62);
    tail.lineTo(s * 0.14, s * 0.95);
    tail.lineTo(s * 0.46, s * 0.72);
    tail.closeSubpath();
    bubble = bubble.united(tail);
    p.setPen(QPen(QColor(90, 90, 90), 1.2));
    p.setBrush(Qt::white);
    p.drawPath(bubble);

    QFont font(QStringLiteral("Sans Serif"));
    font.setBold(true);
    font.setPixelSize(static_cast<int>(s * 0.62));
    p.setFont(font);
    p.setPen(QColor(0, 70, 200));
    p.drawText(QRectF(s * 0.06, s * 0.04, s * 0.88, s * 0.72), Qt::AlignCenter,
               QStringLiteral("?"));
    p.end();
    return QPixmap::fromImage(image);
}

QImage AppIconImage(int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = pixels;

    // A sheet of paper with a soft edge.
    QLinearGradient paper(0, 0, 0, s);
    paper.setColorAt(0, QColor(255, 255, 255));
    paper.setColorAt(1, QColor(226, 230, 236));
    p.setPen(QPen(QColor(120, 128, 140), std::max(1.0, s / 64)));
    p.setBrush(paper);
    p.drawRoundedRect(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88), s * 0.14, s * 0.14);

    DrawInkDiscs(&p, QRectF(s * 0.12, s * 0.06, s * 0.76, s * 0.7));

    // A slider along the bottom: the adjustment.
    const qreal y = s * 0.8;
    p.setPen(QPen(kInk, std::max(1.0, s * 0.045), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.2, y), QPointF(s * 0.8, y));
    p.setPen(QPen(kInk, std::max(1.0, s / 64)));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(s * 0.62, y), s * 0.07, s * 0.07);
    p.end();
    return image;
}

QIcon AppIcon() {
    QIcon icon;
    for (int pixels : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(QPixmap::fromImage(AppIconImage(pixels)));
    }
    return icon;
}

}  // namespace vellicor
