#include "gui/VellicorView.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <utility>

#include "gui/BackgroundWork.h"
#include "gui/DialogHeading.h"
#include "gui/DialogUnits.h"
#include "gui/OverrideCursor.h"
#include "gui/ReportPreview.h"
#include "gui/SavedProfileDlg.h"
#include "gui/StrongAdjustDlg.h"
#include "gui/ViewPrompts.h"
#include "work/ProfileTables.h"
#include "workflow/ModeTable.h"

namespace vellicor {
namespace {

// Four mode buttons of 70 units, 3 apart, with 6 on either side; the rest of the form is
// centred under them.
constexpr int kFormWidthDlu = 301;
// (301 - 227) / 2 = 37, so this value depends on the form's width above.
constexpr int kCentre = 37;  // what centres the controls laid out for a form 227 units wide
// One line under Generate Profile shows the settings in force.
constexpr int kFormHeightDlu = 181;

QPushButton* AddButton(QWidget* parent, const DialogUnits& du, int id, const QString& text, int x,
                       int y, int cx, int cy) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("button") + QString::number(id));
    button->setAutoDefault(false);
    du.Place(button, x, y, cx, cy);
    return button;
}

// A read-only field that reads as text on the form, resting on a thin rule.
QLineEdit* AddField(QWidget* parent, const DialogUnits& du, int id, int x, int y, int cx) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("edit") + QString::number(id));
    edit->setReadOnly(true);
    edit->setFrame(false);
    edit->setAlignment(Qt::AlignCenter);
    // Click focus lets the text be selected and copied with the mouse, while Tab skips the field.
    edit->setFocusPolicy(Qt::ClickFocus);
    QPalette palette = edit->palette();
    // A line edit paints its background with the base brush; giving it the window's brush makes
    // the field blend into the form.
    palette.setBrush(QPalette::Base, palette.brush(QPalette::Window));
    edit->setPalette(palette);
    du.Place(edit, x, y, cx, 10);
    return edit;
}

void AddRule(QWidget* parent, const DialogUnits& du, const char* name, int x, int y, int cx,
             int cy) {
    auto* rule = new QFrame(parent);
    rule->setObjectName(QString::fromLatin1(name));
    rule->setFrameStyle(QFrame::Box | QFrame::Sunken);
    du.Place(rule, x, y, cx, cy);
}

void AddText(QWidget* parent, const DialogUnits& du, const char* name, const char* text, int x,
             int y, int cx, int cy) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    du.Place(label, x, y, cx, cy);
}

// Turns a Qt path into bytes in the encoding used for file names, for the functions that take a
// std::string. OnGenerateProfile goes the other way with decodeName.
std::string LocalPath(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The session answers the strong-adjustment warning with `prompt` while this lives.
class LentPrompt {
  public:
    // Remembers the prompt in place so that the destructor can put it back, however the scope is
    // left. Declare the loan after the prompt it lends: locals are destroyed in reverse order, so
    // the session lets go of the prompt before the prompt is gone.
    LentPrompt(AdjustSession* session, StrongAdjustPrompt* prompt)
        : session_(session), before_(session->strongPrompt) {
        session_->strongPrompt = prompt;
    }
    ~LentPrompt() { session_->strongPrompt = before_; }
    LentPrompt(const LentPrompt&) = delete;
    LentPrompt& operator=(const LentPrompt&) = delete;

  private:
    AdjustSession* session_;
    StrongAdjustPrompt* before_;
};

// Asks the dialog's question on the interface thread for a correction running on another.
class ForwardedPrompt : public StrongAdjustPrompt {
  public:
    ForwardedPrompt(BackgroundWork* background, StrongAdjustPrompt* dialog)
        : background_(background), dialog_(dialog) {}

    // Runs on the correction's thread, where widgets must not be touched. Capturing the question
    // by reference works because the call returns the answer, so the caller's question is still
    // alive while the dialog shows it.
    bool AskReduceStrength(const StrongSpotQuestion& question) override {
        return background_->AskOnInterfaceThread(
            [this, &question] { return dialog_->AskReduceStrength(question); });
    }

  private:
    BackgroundWork* background_;
    StrongAdjustPrompt* dialog_;
};

bool ModeOffersVerify(int32_t mode) {
    const ModeRow* row = ModeRowOf(mode);
    return row != nullptr && row->offersVerify;
}

// One line naming every table whose correction failed, in the form's own words.
QString FailedTablesText(const ChooseProfileResult& result) {
    QStringList names;
    // Any status other than 0 counts as failed. One name gives the singular sentence, more are
    // joined with commas. Call this only after a failure, since an empty list would still produce
    // an error sentence.
    for (int table = 0; table < kTableCount; ++table) {
        if (result.tables[static_cast<size_t>(table)].status != 0) {
            names << QString::fromLatin1(TableName(table));
        }
    }
    if (names.size() == 1) {
        return QStringLiteral("Error: Can not adjust the table %1.").arg(names.first());
    }
    return QStringLiteral("Error: Can not adjust the tables %1.")
        .arg(names.join(QStringLiteral(", ")));
}

}  // namespace

CVellicorView::CVellicorView(AdjustSession* session, ViewPrompts* prompts,
                             const ModeDialogMaker& dialogs, QWidget* parent)
    : QWidget(parent), session_(session), prompts_(prompts) {
    setObjectName(QStringLiteral("dialog101"));
    setFont(DialogFont());
    const DialogUnits du = DialogUnits::ForFont(font());

    AddLogo(this, du, QPoint(11, 5), QPoint(70, 19));

    // The mode buttons, 70 units wide and 3 apart, from the window's table of the modes.
    int buttonX = 6;
    for (const ModeDialogRow& row : ModeDialogRows()) {
        const char* face = row.buttonText != nullptr ? row.buttonText : ModeName(row.mode);
        auto* button =
            AddButton(this, du, row.buttonId, QString::fromUtf8(face), buttonX, 43, 70, 25);
        const size_t index = dialogs_.size();
        connect(button, &QPushButton::clicked, this, [this, index] { RunModeDialog(index); });
        dialogs_.push_back(dialogs ? dialogs(row, session, prompts)
                                   : RowDialog(row, session, prompts));
        buttonX += 73;
    }
    chooseButton_ =
        AddButton(this, du, 1003, QStringLiteral("Choose Profile"), kCentre + 55, 98, 117, 19);
    generateButton_ =
        AddButton(this, du, 1007, QStringLiteral("Generate Profile"), kCentre + 55, 146, 117, 19);

    // The rules lie under the fields, which cover their upper edge.
    AddRule(this, du, "ruleMode", kCentre + 80, 85, 105, 5);
    AddRule(this, du, "ruleProfile", kCentre + 80, 131, 105, 5);
    modeEdit_ = AddField(this, du, 1004, kCentre + 80, 78, 105);
    {
        // The longest mode name is wider than the field's 105 units in most fonts: the field
        // and its rule grow to the right, towards the form's edge, so no name is cut.
        int widest = 0;
        for (const ModeRow& mode : ModeRows()) {
            widest = std::max(
                widest, modeEdit_->fontMetrics().horizontalAdvance(QString::fromUtf8(mode.name)));
        }
        const int needed = widest + 2 * modeEdit_->fontMetrics().averageCharWidth() + 8;
        const int room = du.X(kFormWidthDlu - 4) - modeEdit_->x();
        const int width = std::clamp(needed, modeEdit_->width(), room);
        modeEdit_->resize(width, modeEdit_->height());
        if (auto* rule = findChild<QFrame*>(QStringLiteral("ruleMode"))) {
            rule->resize(width, rule->height());
        }
    }
    AddText(this, du, "labelMode", "Adjustment Mode :", kCentre + 23, 79, 60, 10);
    profileEdit_ = AddField(this, du, 1008, kCentre + 74, 124, 119);
    AddText(this, du, "labelProfile", "Target Profile :", kCentre + 23, 127, 47, 10);
    settingsLine_ = new QLabel(this);
    settingsLine_->setObjectName(QStringLiteral("settingsLine"));
    settingsLine_->setAlignment(Qt::AlignCenter);
    settingsLine_->setEnabled(false);  // read as a note, not as a control
    du.Place(settingsLine_, 4, 169, kFormWidthDlu - 8, 9);

    connect(chooseButton_, &QPushButton::clicked, this, &CVellicorView::OnChooseProfile);
    connect(generateButton_, &QPushButton::clicked, this, &CVellicorView::OnGenerateProfile);

    struct Preference {
        int id;
        const char* text;
        int32_t AdjustWork::*field;
        int32_t value;
    };
    static const Preference kPreferences[6] = {
        {32771, "Keep Paper White", &AdjustWork::keepPaperWhite, 1},
        {32772, "Ignore Paper White", &AdjustWork::keepPaperWhite, 0},
        {32773, "Keep Lightness", &AdjustWork::keepLightness, 1},
        {32774, "Ignore Lightness", &AdjustWork::keepLightness, 0},
        {32775, "Apply smoothing operation", &AdjustWork::applySmoothing, 1},
        {32776, "Do not apply smoothing operation", &AdjustWork::applySmoothing, 0},
    };
    QActionGroup* pair = nullptr;
    for (size_t i = 0; i < preferences_.size(); ++i) {
        const Preference& p = kPreferences[i];
        // Each Keep / Ignore pair is one choice of two: the menu draws its items as radio items.
        if (i % 2 == 0) {
            pair = new QActionGroup(this);
            pair->setExclusive(true);
        }
        auto* action = new QAction(QString::fromLatin1(p.text), pair);
        action->setObjectName(QStringLiteral("command") + QString::number(p.id));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this,
                [this, p](bool) { SetPreference(p.field, p.value); });
        preferences_[i] = action;
    }
    b2aFollows_ = new QAction(QStringLiteral("B2A Follows A2B"), this);
    b2aFollows_->setObjectName(QStringLiteral("commandB2AFollowsA2B"));
    b2aFollows_->setCheckable(true);
    connect(b2aFollows_, &QAction::triggered, this,
            [this](bool checked) { SetPreference(&AdjustWork::followB2A, checked ? 1 : 0); });

    setFixedSize(FormSize());
}

QSize CVellicorView::FormSize() const {
    return DialogUnits::ForFont(font()).Size(kFormWidthDlu, kFormHeightDlu);
}

// The record is initialised first because the checks and the settings line are read from it, and
// modeSet_ has to be false before the line is composed, or it would still name a mode. OnFileNew
// comes through here too, so the version box also appears then.
void CVellicorView::OnInitialUpdate() {
    InitAdjustWork(&session_->work);
    UpdatePreferenceChecks();
    modeSet_ = false;
    UpdateSettingsLine();
    prompts_->ShowVersionBox(window());
    modeEdit_->clear();
    chooseButton_->setEnabled(false);
    ForgetProfile();
}

void CVellicorView::OnFileNew() {
    // ConfirmDiscard also refuses while a correction is running, so the record is not reset under
    // the thread that is using it.
    if (ConfirmDiscard()) {
        OnInitialUpdate();
    }
}

void CVellicorView::ShowProfileName(const QString& path) {
    // A long name is shortened in its middle, where names differ least; the tooltip has it all.
    const QString name = QFileInfo(path).fileName();
    // The room for the name is the field's contents less a text margin on both sides and 8 pixels
    // more: with 200 pixels and a margin of 2, that is 200 - 4 - 8 = 188.
    const int room =
        profileEdit_->contentsRect().width() - 2 * profileEdit_->textMargins().left() - 8;
    profileEdit_->setText(profileEdit_->fontMetrics().elidedText(name, Qt::ElideMiddle, room));
    profileEdit_->setToolTip(QDir::toNativeSeparators(path));
}

// Drops the profile and its result but leaves the mode and the preferences alone. It serves a
// reset, a cancelled mode dialog and a failed correction, and may be called with no profile
// chosen.
void CVellicorView::ForgetProfile() {
    profileEdit_->clear();
    profileEdit_->setToolTip(QString());
    generateButton_->setEnabled(false);
    unsaved_ = false;
    if (preview_ != nullptr) {
        preview_->Clear();
    }
    // The path is cleared before the signal, so a receiver that asks back finds no profile. If
    // none was chosen, no signal is sent.
    if (!chosenPath_.isEmpty()) {
        chosenPath_.clear();
        emit profileChosen(QString());
    }
}

void CVellicorView::RunModeDialog(size_t row) {
    const int32_t mode = ModeDialogRows()[row].mode;
    const ModeDialog& dialog = dialogs_[row];
    // A measuring dialog starts its rows afresh when it opens: should it be cancelled, the
    // unsaved correction (and what a re-run of it needs) comes back from this copy.
    std::unique_ptr<SessionCopy> before;
    if (unsaved_) {
        before = std::make_unique<SessionCopy>(
            SessionCopy{session_->work, session_->accurate, session_->spot});
    }
    const QString shownMode = modeEdit_->text();
    modeEdit_->setText(QString::fromUtf8(ModeName(mode)));
    profileEdit_->clear();
    // A mode without its dialog cannot be set up: as good as cancelled.
    modeSet_ = dialog && dialog(window());
    UpdateSettingsLine();
    if (modeSet_) {
        chooseButton_->setEnabled(true);
        if (!waitingPath_.isEmpty() && chosenPath_.isEmpty()) {
            const QString waiting = std::exchange(waitingPath_, QString());
            ChooseProfileFile(waiting);
            return;
        }
        // The correction made before was for other settings: it is made again for these.
        RerunCorrection();
        return;
    }
    if (before) {
        const SaveChoice choice = prompts_->AskSaveChanges(
            window(), QStringLiteral("The adjusted profile has not been saved. Save it first?"));
        if (choice != SaveChoice::kDiscard) {
            session_->work = before->work;
            session_->accurate = before->accurate;
            session_->spot = before->spot;
            before.reset();
            modeEdit_->setText(shownMode);
            ShowProfileName(chosenPath_);
            modeSet_ = true;
            UpdateSettingsLine();
            if (choice == SaveChoice::kSave) {
                OnGenerateProfile();
            }
            // Kept as it was, or a save that did not happen: the form stays as it was.
            if (choice == SaveChoice::kCancel || unsaved_) {
                return;
            }
        }
    }
    modeEdit_->clear();
    chooseButton_->setEnabled(false);
    ForgetProfile();
    ShowWaitingProfile();
}

void CVellicorView::ChooseWhenReady(const QString& path) {
    if (path.isEmpty()) {
        return;
    }
    if (CanChooseProfile()) {
        waitingPath_.clear();
        ChooseProfileFile(path);
        return;
    }
    waitingPath_ = path;
    ShowWaitingProfile();
}

void CVellicorView::ShowWaitingProfile() {
    if (waitingPath_.isEmpty() || !chosenPath_.isEmpty()) {
        return;
    }
    ShowProfileName(waitingPath_);
    profileEdit_->setToolTip(QDir::toNativeSeparators(waitingPath_) +
                             QStringLiteral("\nChosen once an adjustment mode is set up."));
}

void CVellicorView::OnChooseProfile() {
    const QString path = prompts_->OpenFileName(
        window(), {QStringLiteral("*.icc, *.icm (*.icc *.icm)"), QStringLiteral("*.icm (*.icm)"),
                   QStringLiteral("*.icc (*.icc)"), QStringLiteral("*.* (*)")});
    if (path.isEmpty() || !ConfirmDiscard()) {
        return;
    }
    RunChoose(path);
}

// The button is enabled only after a mode has been accepted, so its state stands for that
// condition, and busy_ rules out a second correction during the first.
bool CVellicorView::CanChooseProfile() const {
    return !busy_ && chooseButton_->isEnabled();
}

bool CVellicorView::CanGenerateProfile() const {
    return !busy_ && generateButton_->isEnabled();
}

bool CVellicorView::ChooseProfileFile(const QString& path) {
    if (!CanChooseProfile() || path.isEmpty() || !ConfirmDiscard()) {
        return false;
    }
    return RunChoose(path);
}

bool CVellicorView::RerunCorrection() {
    if (chosenPath_.isEmpty()) {
        return false;
    }
    // RunChoose takes its path by reference, and ForgetProfile clears chosenPath_ on a failure.
    // The copy keeps the path unchanged for the whole run.
    const QString path = chosenPath_;
    return RunChoose(path);
}

bool CVellicorView::RunChoose(const QString& path) {
    ChooseProfileResult result;
    {
        const OverrideCursor wait(Qt::WaitCursor);
        ShowProfileName(path);
        busy_ = true;
        BackgroundWork background(
            window(), QStringLiteral("Adjusting %1...").arg(QFileInfo(path).fileName()));
        // One warning dialog per run, over the window as it is now, asked on this thread.
        StrongAdjustDialogPrompt dialog(window());
        ForwardedPrompt prompt(&background, &dialog);
        const LentPrompt lent(session_, &prompt);
        const std::string local = LocalPath(path);
        result = background.Run([this, &local] { return ChooseProfile(session_, local); });
        busy_ = false;
    }
    if (!result.Loaded()) {
        // The box keeps its one message; the cause the core found goes in its details.
        prompts_->ShowErrorWithDetail(window(), QString::fromUtf8(kReadErrorMessage),
                                      QFileInfo(path).fileName() + QStringLiteral(": ") +
                                          QString::fromStdString(result.load.reason));
        ForgetProfile();
        return false;
    }
    // A table whose correction failed would be written as if it had been adjusted.
    if (!result.Succeeded()) {
        prompts_->ShowError(window(), FailedTablesText(result));
        ForgetProfile();
        return false;
    }
    generateButton_->setEnabled(true);
    if (preview_ != nullptr) {
        preview_->OnCorrectionChanged(result);
    }
    unsaved_ = true;
    if (chosenPath_ != path) {
        chosenPath_ = path;
        emit profileChosen(path);
    }
    emit correctionFinished(result);
    return true;
}

void CVellicorView::OnGenerateProfile() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string proposed = ProposedProfileName(session_->work, local);
    const QString path = prompts_->SaveFileName(
        window(), QFile::decodeName(QByteArray::fromStdString(proposed)),
        {QStringLiteral("*.icm (*.icm)"), QStringLiteral("*.icc (*.icc)")}, QStringLiteral("icm"));
    if (path.isEmpty()) {
        return;
    }
    // The dialog asked before replacing a file that exists now; one that appears later is kept.
    const std::string output = LocalPath(path);
    if (preview_ != nullptr) {
        // The report of what is about to be written; the writing releases the profiles.
        const OverrideCursor wait(Qt::WaitCursor);
        preview_->WaitForReport();
    }
    if (GenerateProfile(&session_->work, output, AnsweredBySaveDialog(output)) != kOk) {
        prompts_->ShowErrorWithDetail(window(), QString::fromUtf8(kSaveErrorMessage),
                                      QString::fromStdString(session_->work.lastError));
        return;
    }
    prompts_->SaveSucceeded(path);
    if (preview_ != nullptr) {
        // Not modal: the form stays usable, and the note can be read while it is.
        auto* saved =
            new CSavedProfileDlg(path, preview_->Report(), prompts_, window(), preview_->B2ANote(),
                                 ModeOffersVerify(session_->work.adjustMode));
        saved->setAttribute(Qt::WA_DeleteOnClose);
        saved->show();
    }
    // Writing hands the adjusted tables over to the file; another copy takes a new Choose
    // Profile (or a change of settings, which corrects the chosen profile again).
    unsaved_ = false;
    generateButton_->setEnabled(false);
    emit profileSaved(path);
}

// True means that the current result may be dropped. With nothing unsaved the answer comes without
// a question.
bool CVellicorView::ConfirmDiscard() {
    if (busy_) {
        // The correction running holds the record: the window waits for it.
        return false;
    }
    if (!unsaved_) {
        return true;
    }
    switch (prompts_->AskSaveChanges(
        window(), QStringLiteral("The adjusted profile has not been saved. Save it first?"))) {
        case SaveChoice::kSave:
            OnGenerateProfile();
            // The save reports no result of its own. If it was cancelled or failed, unsaved_ is
            // still true and the discard is refused.
            return !unsaved_;
        case SaveChoice::kDiscard:
            return true;
        case SaveChoice::kCancel:
            return false;
    }
    // Reached only by a value outside the enumeration, which counts as Cancel.
    return false;
}

void CVellicorView::OnAppAbout() {
    prompts_->ShowVersionBox(window());
}

// The old value is compared before it is overwritten, so choosing the setting already in force
// does not repeat the correction. The checks are refreshed even then, because clicking a checked
// action unchecks it.
void CVellicorView::SetPreference(int32_t AdjustWork::*field, int32_t value) {
    const bool changed = session_->work.*field != value;
    session_->work.*field = value;
    UpdatePreferenceChecks();
    UpdateSettingsLine();
    if (changed) {
        RerunCorrection();
    }
}

QString CVellicorView::SettingsText() const {
    const AdjustWork& work = session_->work;
    QString mode;
    if (const ModeRow* row = ModeRowOf(work.adjustMode); modeSet_ && row != nullptr) {
        mode = QString::fromStdString(row->settingsText(work));
    }
    const QString preferences = QStringLiteral("%1, %2, %3")
                                    .arg(work.keepPaperWhite == 1 ? QStringLiteral("white kept")
                                                                  : QStringLiteral("white ignored"),
                                         work.keepLightness == 1 ? QStringLiteral("lightness kept")
                                                                 : QStringLiteral("lightness free"),
                                         work.applySmoothing == 1 ? QStringLiteral("smoothing")
                                                                  : QStringLiteral("no smoothing"));
    const QString all =
        work.followB2A == 1 ? preferences + QStringLiteral(", B2A follows") : preferences;
    return mode.isEmpty() ? all : mode + QStringLiteral("; ") + all;
}

// Has to be called after each change to modeSet_ or the record, as the label does not follow them
// by itself. Text too long for the label is cut at its right end, and the tooltip keeps all of it.
void CVellicorView::UpdateSettingsLine() {
    const QString text = SettingsText();
    settingsLine_->setText(
        settingsLine_->fontMetrics().elidedText(text, Qt::ElideRight, settingsLine_->width()));
    settingsLine_->setToolTip(text);
}

// Sets both actions of a pair from the record, so they exclude each other without an action group.
// A field holding neither 1 nor 0 leaves both unchecked.
void CVellicorView::UpdatePreferenceChecks() {
    const AdjustWork& work = session_->work;
    const int32_t values[3] = {work.keepPaperWhite, work.keepLightness, work.applySmoothing};
    for (size_t pair = 0; pair < 3; ++pair) {
        preferences_[2 * pair]->setChecked(values[pair] == 1);
        preferences_[2 * pair + 1]->setChecked(values[pair] == 0);
    }
    b2aFollows_->setChecked(work.followB2A == 1);
}

}  // namespace vellicor
