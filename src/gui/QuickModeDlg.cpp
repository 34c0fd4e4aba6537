#include "gui/QuickModeDlg.h"
#include "gui/ScreenFit.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "gui/DialogHeading.h"
#include "gui/DialogUnits.h"
#include "gui/ViewPrompts.h"
#include "workflow/QuickSettings.h"
#include "workflow/SystemTexts.h"

namespace vellicor {
namespace {

constexpr int kWidthDlu = 251;
constexpr int kHeightDlu = 199;
constexpr int kAreaFirst = 1005;      // All, Bright, Medium, Dark
constexpr int kHueFirst = 1009;       // Cyan, Magenta, Yellow, Red, Green, Blue
constexpr int kLevelZero = 1018;      // 1015 .. 1021 are -3 .. +3
constexpr int kLightnessZero = 1025;  // 1022 .. 1028 are -3 .. +3
constexpr int kStepIds = 7;

QString ControlName(const char* kind, int id) {
    return QString::fromLatin1(kind) + QString::number(id);
}

QGroupBox* AddGroup(QWidget* parent, const DialogUnits& du, const char* name, const char* text,
                    int x, int y, int cx, int cy) {
    auto* group = new QGroupBox(QString::fromUtf8(text), parent);
    group->setObjectName(QString::fromLatin1(name));
    du.Place(group, x, y, cx, cy);
    return group;
}

QLabel* AddCentredLabel(QWidget* parent, const DialogUnits& du, const char* name,
                        const QString& text, int x, int y, int cx, int cy) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    du.Place(label, x, y, cx, cy);
    return label;
}

QRadioButton* AddRadio(QWidget* parent, QButtonGroup* group, const DialogUnits& du, int id,
                       const char* text, int x, int y, int cx) {
    auto* radio = new QRadioButton(QString::fromUtf8(text), parent);
    radio->setObjectName(ControlName("radio", id));
    // Only OK and Cancel are reached with Tab.
    radio->setFocusPolicy(Qt::ClickFocus);
    du.Place(radio, x, y, cx, 10);
    group->addButton(radio, id);
    return radio;
}

// A row of seven steps between two end labels.
void AddStepRow(QWidget* parent, QButtonGroup* group, const DialogUnits& du, int firstId, int y) {
    static const char* const kSteps[kStepIds] = {"-3", "-2", "-1", "0", "+1", "+2", "+3"};
    for (int i = 0; i < kStepIds; ++i) {
        AddRadio(parent, group, du, firstId + i, kSteps[i], 40 + 25 * i, y, 23);
    }
}

QButtonGroup* NewExclusiveGroup(QObject* parent, const char* name) {
    auto* group = new QButtonGroup(parent);
    group->setObjectName(QString::fromLatin1(name));
    group->setExclusive(true);
    // Tab stops at a group's checked button; the arrow keys move the check within the group.
    QObject::connect(group, &QButtonGroup::buttonToggled, group,
                     [](QAbstractButton* button, bool checked) {
                         button->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
                     });
    return group;
}

}  // namespace

CQuickModeDlg::CQuickModeDlg(AdjustWork* work, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      work_(work) {
    FitOnScreenWhenShown(this);
    setObjectName(QStringLiteral("dialog130"));
    setWindowTitle(DialogTitle(QString::fromUtf8(ModeName(kModeQuick))));
    setFont(DialogFont());
    setModal(true);
    const DialogUnits du = DialogUnits::ForFont(font());
    setFixedSize(du.Size(kWidthDlu, kHeightDlu));

    AddDialogHeading(this, du, ModeName(kModeQuick), kWidthDlu, 35);

    // Group boxes first, so that the buttons inside lie above them.
    AddGroup(this, du, "groupArea", "Adjusted Area", 7, 48, 112, 64);
    area_ = NewExclusiveGroup(this, "area");
    AddRadio(this, area_, du, 1005, "All", 17, 60, 90);
    AddRadio(this, area_, du, 1006, "Bright Area", 17, 73, 90);
    AddRadio(this, area_, du, 1007, "Medium Area", 17, 86, 90);
    AddRadio(this, area_, du, 1008, "Dark Area", 17, 99, 90);

    AddGroup(this, du, "groupHue", "Adjust Hue", 126, 48, 118, 64);
    hue_ = NewExclusiveGroup(this, "hue");
    AddRadio(this, hue_, du, 1009, "Cyan", 136, 60, 50);
    AddRadio(this, hue_, du, 1010, "Magenta", 136, 73, 50);
    AddRadio(this, hue_, du, 1011, "Yellow", 136, 86, 50);
    AddRadio(this, hue_, du, 1012, "Red", 190, 60, 50);
    AddRadio(this, hue_, du, 1013, "Green", 190, 73, 50);
    AddRadio(this, hue_, du, 1014, "Blue", 190, 86, 50);

    AddGroup(this, du, "groupLevel", "Adjustment Level", 7, 116, 237, 30);
    level_ = NewExclusiveGroup(this, "level");
    AddCentredLabel(this, du, "labelWeak", QStringLiteral("Weak"), 11, 129, 27, 10);
    AddStepRow(this, level_, du, kLevelZero - 3, 129);
    AddCentredLabel(this, du, "labelStrong", QStringLiteral("Strong"), 214, 129, 28, 10);

    AddGroup(this, du, "groupLightness", "Adjust Lightness", 7, 148, 237, 30);
    lightness_ = NewExclusiveGroup(this, "lightness");
    AddCentredLabel(this, du, "labelDark", QStringLiteral("Dark"), 11, 161, 27, 10);
    AddStepRow(this, lightness_, du, kLightnessZero - 3, 161);
    AddCentredLabel(this, du, "labelBright", QStringLiteral("Bright"), 214, 161, 28, 10);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("button1"));
    ok_->setDefault(true);
    du.Place(ok_, 67, 181, 50, 14);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("button2"));
    cancel->setAutoDefault(false);
    du.Place(cancel, 134, 181, 50, 14);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    connect(area_, &QButtonGroup::idClicked, this, &CQuickModeDlg::OnAreaClicked);
    connect(hue_, &QButtonGroup::idClicked, this, &CQuickModeDlg::OnHueClicked);
    connect(level_, &QButtonGroup::idClicked, this, &CQuickModeDlg::OnLevelClicked);
    connect(lightness_, &QButtonGroup::idClicked, this, &CQuickModeDlg::OnLightnessClicked);

    // Every opening starts from the defaults, whatever an earlier opening chose.
    const bool lightnessOffered = InitQuickSettings(work_);
    area_->button(kAreaFirst)->setChecked(true);
    hue_->button(kHueFirst)->setChecked(true);
    level_->button(kLevelZero)->setChecked(true);
    lightness_->button(kLightnessZero)->setChecked(true);
    for (QAbstractButton* button : lightness_->buttons()) {
        button->setEnabled(lightnessOffered);
    }
    ok_->setFocus();
}

void CQuickModeDlg::OnAreaClicked(int id) {
    SetQuickArea(work_, static_cast<QuickArea>(id - kAreaFirst));
}

void CQuickModeDlg::OnHueClicked(int id) {
    SetQuickHue(work_, static_cast<QuickHue>(id - kHueFirst));
}

void CQuickModeDlg::OnLevelClicked(int id) {
    SetQuickLevel(work_, id - kLevelZero);
}

void CQuickModeDlg::OnLightnessClicked(int id) {
    SetQuickLightness(work_, id - kLightnessZero);
}

}  // namespace vellicor
