#include "gui/MeasurementDlgLayout.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "gui/Artwork.h"
#include "gui/DialogUnits.h"

namespace vellicor {

QLabel* AddDialogText(QWidget* parent, const DialogUnits& du, const QString& name,
                      const QString& text, int x, int y, int cx, int cy, bool centred) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(centred ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    du.Place(label, x, y, cx, cy);
    return label;
}

QPushButton* AddDialogButton(QWidget* parent, const DialogUnits& du, int id, const char* text,
                             int x, int y) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QStringLiteral("button") + QString::number(id));
    button->setAutoDefault(false);
    du.Place(button, x, y, 50, 14);
    return button;
}

QCheckBox* AddAdjustedCheckBox(QWidget* parent, const DialogUnits& du, int x, int y) {
    auto* box = new QCheckBox(QStringLiteral("Printer(Adjusted)"), parent);
    box->setObjectName(QStringLiteral("check1083"));
    du.Place(box, x, y, 70, 10);
    return box;
}

void AddDialogHeading(QWidget* parent, const DialogUnits& du, const char* title, int width) {
    const qreal ratio = parent->devicePixelRatioF();
    auto* mark = new QLabel(parent);
    mark->setObjectName(QStringLiteral("bitmap171"));
    mark->setPixmap(MakerMarkPixmap(du.Size(kMakerMarkWidthDlu, kMakerMarkHeightDlu), ratio));
    du.Place(mark, 7, 5, kMakerMarkWidthDlu, kMakerMarkHeightDlu);
    auto* wordmark = new QLabel(parent);
    wordmark->setObjectName(QStringLiteral("bitmap176"));
    wordmark->setPixmap(WordmarkPixmap(du.Size(kWordmarkWidthDlu, kWordmarkHeightDlu), ratio));
    du.Place(wordmark, 63, 9, kWordmarkWidthDlu, kWordmarkHeightDlu);
    AddDialogText(parent, du, QStringLiteral("title"), QString::fromUtf8(title), 7, 33, width - 14,
                  10, true);
}

}  // namespace vellicor
