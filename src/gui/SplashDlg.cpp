#include "gui/SplashDlg.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>

#include "gui/DialogHeading.h"
#include "gui/DialogUnits.h"
#include "workflow/SystemTexts.h"

namespace vellicor {
namespace {

QLabel* AddText(QWidget* parent, const DialogUnits& du, const char* name, const QString& text,
                int x, int y, int cx, int cy) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    du.Place(label, x, y, cx, cy);
    return label;
}

}  // namespace

CSplashDlg::CSplashDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("dialog142"));
    setFont(DialogFont());
    setModal(true);
    const DialogUnits du = DialogUnits::ForFont(font());
    setFixedSize(du.Size(175, 92));

    // Without a caption the box draws its own raised edge.
    auto* edge = new QFrame(this);
    edge->setObjectName(QStringLiteral("edge"));
    edge->setFrameStyle(QFrame::Panel | QFrame::Raised);
    edge->setLineWidth(2);
    edge->setGeometry(rect());

    AddLogo(this, du, QPoint(7, 10), QPoint(65, 11));

    AddText(this, du, "version", QStringLiteral("Ver ") + QString::fromUtf8(kProductVersion), 28,
            37, 60, 8);
    AddText(this, du, "notice1", QStringLiteral("Colour adjustment for CMYK printer profiles."), 22,
            54, 148, 8);
    AddText(this, du, "notice2", QStringLiteral("(C) The Vellicor developers. No warranty."), 22,
            66, 148, 8);
}

void CSplashDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    closeTimer_.start(kSplashMilliseconds, Qt::PreciseTimer, this);
}

void CSplashDlg::hideEvent(QHideEvent* event) {
    closeTimer_.stop();
    QDialog::hideEvent(event);
}

void CSplashDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() == closeTimer_.timerId()) {
        closeTimer_.stop();
        accept();
        return;
    }
    QDialog::timerEvent(event);
}

void CSplashDlg::keyPressEvent(QKeyEvent* event) {
    // Enter closes it as OK would; there is no button to take the key.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace vellicor
