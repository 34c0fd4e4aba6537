/*
 * Asks whether the adjustment of a strong spot should be reduced and turns the answer into a bool
 * for the correction. AskReduceStrength creates the dialog on first use, copies the question into
 * its members with SetQuestion and runs it modally. The widgets are filled later, when showEvent
 * copies the members into the fields and the patch, so the members have to be set before exec().
 * Yes accepts; No, Escape and the window's close button all reject.
 */
#include "gui/StrongAdjustDlg.h"
#include "gui/ScreenFit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gui/Artwork.h"
#include "gui/ColourPatch.h"
#include "gui/DialogUnits.h"
#include "gui/OverrideCursor.h"
#include "workflow/SystemTexts.h"

namespace vellicor {
namespace {

// The parent owns the field, and the returned pointer serves only to write its text. Without a
// focus policy the field is passed over by Tab.
QLineEdit* AddField(QWidget* parent, const DialogUnits& du, int id, int x, int y, int cx) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("edit") + QString::number(id));
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignCenter);
    // The fields are three digits wide; a frame would leave no room for "100".
    edit->setFrame(false);
    edit->setFocusPolicy(Qt::NoFocus);
    du.Place(edit, x, y, cx, 10);
    return edit;
}

QLabel* AddText(QWidget* parent, const DialogUnits& du, const char* name, const QString& text,
                Qt::Alignment alignment, int x, int y, int cx, int cy) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(alignment);
    du.Place(label, x, y, cx, cy);
    return label;
}

}  // namespace

CStrongAdjustDlg::CStrongAdjustDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    FitOnScreenWhenShown(this);
    setObjectName(QStringLiteral("dialog155"));
    setWindowTitle(QString::fromUtf8(kStrongAdjustCaption));
    setFont(DialogFont());
    setModal(true);
    const DialogUnits du = DialogUnits::ForFont(font());
    setFixedSize(du.Size(229, 119));

    auto* yes = new QPushButton(QStringLiteral("Yes"), this);
    yes->setObjectName(QStringLiteral("button1"));
    // Enter means Yes. With autoDefault off, No does not take over as the default button when it
    // gets the focus.
    yes->setDefault(true);
    du.Place(yes, 73, 95, 65, 14);
    auto* no = new QPushButton(QStringLiteral("No"), this);
    no->setObjectName(QStringLiteral("button2"));
    no->setAutoDefault(false);
    du.Place(no, 145, 95, 65, 14);
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);

    patch_ = new ColourPatch(this);
    patch_->setObjectName(QStringLiteral("static1081"));
    du.Place(patch_, 50, 47, 30, 35);

    cyanEdit_ = AddField(this, du, 1082, 95, 70, 15);
    magentaEdit_ = AddField(this, du, 1005, 123, 70, 15);
    yellowEdit_ = AddField(this, du, 1006, 151, 70, 15);
    blackEdit_ = AddField(this, du, 1007, 179, 70, 15);
    numberEdit_ = AddField(this, du, 1008, 27, 62, 15);

    AddText(this, du, "labelC", QStringLiteral("C"), Qt::AlignHCenter | Qt::AlignTop, 95, 51, 15,
            10);
    AddText(this, du, "labelM", QStringLiteral("M"), Qt::AlignHCenter | Qt::AlignTop, 123, 51, 15,
            10);
    AddText(this, du, "labelY", QStringLiteral("Y"), Qt::AlignHCenter | Qt::AlignTop, 151, 51, 15,
            10);
    AddText(this, du, "labelK", QStringLiteral("K"), Qt::AlignHCenter | Qt::AlignTop, 179, 51, 15,
            10);
    AddText(this, du, "labelNo", QStringLiteral("No."), Qt::AlignHCenter | Qt::AlignTop, 15, 62, 12,
            10);
    QLabel* question = AddText(this, du, "question", QString::fromUtf8(kStrongAdjustQuestion),
                               Qt::AlignLeft | Qt::AlignTop, 60, 11, 135, 25);
    question->setWordWrap(true);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon161"));
    icon->setPixmap(QuestionIconPixmap(devicePixelRatioF()));
    // The position follows the font through the dialog units, while the size is a fixed number of
    // pixels.
    icon->setGeometry(QRect(du.Point(27, 12), QSize(kQuestionIconPixels, kQuestionIconPixels)));

    // The patch colour travels with the dialog as hidden fields.
    redEdit_ = AddField(this, du, 1009, 5, 100, 10);
    greenEdit_ = AddField(this, du, 1010, 20, 100, 9);
    blueEdit_ = AddField(this, du, 1011, 35, 100, 10);
    // An explicit hide() keeps these fields out of sight when the dialog is shown; children not
    // hidden this way appear together with their parent.
    redEdit_->hide();
    greenEdit_->hide();
    blueEdit_->hide();

    AddText(this, du, "labelPercent", QStringLiteral("%"), Qt::AlignHCenter | Qt::AlignTop, 200, 70,
            15, 10);
    yes->setFocus();
}

// Overwrites all eight members, so nothing of the previous spot remains when the dialog is used
// again. The widgets do not change until the next show event.
void CStrongAdjustDlg::SetQuestion(const StrongSpotQuestion& question) {
    spotNumber = question.spotNumber;
    cyan = question.cmyk[0];
    magenta = question.cmyk[1];
    yellow = question.cmyk[2];
    black = question.cmyk[3];
    red = question.patch.r;
    green = question.patch.g;
    blue = question.patch.b;
}

// exec() shows the dialog anew for each question, so this is where a reused dialog picks up the
// new values. They are written before the base handler runs.
void CStrongAdjustDlg::showEvent(QShowEvent* event) {
    ShowMembers();
    QDialog::showEvent(event);
}

// The fields show the members unchanged, while the patch takes the low eight bits of each: a red
// of 300 stands as 300 in its hidden field and becomes 300 & 0xFF = 44 in the colour. The mask
// also keeps each part within the 0 to 255 that QColor accepts.
void CStrongAdjustDlg::ShowMembers() {
    cyanEdit_->setText(QString::number(cyan));
    magentaEdit_->setText(QString::number(magenta));
    yellowEdit_->setText(QString::number(yellow));
    blackEdit_->setText(QString::number(black));
    numberEdit_->setText(QString::number(spotNumber));
    blueEdit_->setText(QString::number(blue));
    greenEdit_->setText(QString::number(green));
    redEdit_->setText(QString::number(red));
    // Each channel keeps its low byte, as a packed screen colour does.
    patch_->SetColour(QColor(red & 0xFF, green & 0xFF, blue & 0xFF));
}

StrongAdjustDialogPrompt::StrongAdjustDialogPrompt(QWidget* owner) : owner_(owner) {}

StrongAdjustDialogPrompt::~StrongAdjustDialogPrompt() = default;

// Blocks until the question is answered and returns true for Yes alone. It creates and runs a
// widget, so it has to be called on the interface thread; a correction on another thread needs a
// forwarding prompt in between.
bool StrongAdjustDialogPrompt::AskReduceStrength(const StrongSpotQuestion& question) {
    // Built at the first question, so a run without strong spots creates no dialog.
    if (!dialog_) {
        dialog_ = std::make_unique<CStrongAdjustDlg>(owner_);
    }
    dialog_->SetQuestion(question);
    // The correction runs under the wait cursor; the question takes an ordinary one.
    const OverrideCursor arrow(Qt::ArrowCursor);
    return dialog_->exec() == QDialog::Accepted;
}

}  // namespace vellicor
