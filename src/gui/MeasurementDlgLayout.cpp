#include "gui/MeasurementDlgLayout.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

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

}  // namespace vellicor
