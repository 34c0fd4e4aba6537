#include "gui/DialogHeading.h"

#include <QLabel>

#include "gui/Artwork.h"
#include "gui/DialogUnits.h"
#include "workflow/SystemTexts.h"

namespace vellicor {

void AddLogo(QWidget* parent, const DialogUnits& du, QPoint mark, QPoint wordmark) {
    const qreal ratio = parent->devicePixelRatioF();
    auto* markLabel = new QLabel(parent);
    markLabel->setObjectName(QStringLiteral("bitmap171"));
    markLabel->setPixmap(MakerMarkPixmap(du.Size(kMakerMarkWidthDlu, kMakerMarkHeightDlu), ratio));
    du.Place(markLabel, mark.x(), mark.y(), kMakerMarkWidthDlu, kMakerMarkHeightDlu);
    auto* wordmarkLabel = new QLabel(parent);
    wordmarkLabel->setObjectName(QStringLiteral("bitmap176"));
    wordmarkLabel->setPixmap(WordmarkPixmap(du.Size(kWordmarkWidthDlu, kWordmarkHeightDlu), ratio));
    du.Place(wordmarkLabel, wordmark.x(), wordmark.y(), kWordmarkWidthDlu, kWordmarkHeightDlu);
}

QString DialogTitle(const QString& what) {
    return what + QStringLiteral(" - ") + QString::fromUtf8(kProductTitle);
}

void AddDialogHeading(QWidget* parent, const DialogUnits& du, const char* title, int width,
                      int titleY) {
    AddLogo(parent, du, QPoint(7, 5), QPoint(63, 9));
    auto* label = new QLabel(QString::fromUtf8(title), parent);
    label->setObjectName(QStringLiteral("title"));
    label->setAlignment(Qt::AlignCenter);
    du.Place(label, 7, titleY, width - 14, 10);
}

}  // namespace vellicor
