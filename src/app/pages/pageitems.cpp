// Handlers of the parameter-page controls: a user's change goes into the page values, the
// link rules run on them once, and the widgets show the result.
#include "app/pages/pagescontroller.h"

#include "app/featureframe.h"
#include "app/navlist.h"
#include "app/pages/pagewidgets.h"
#include "link/devicesession.h"
#include "pages/linkrules.h"
#include "platform/tag.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTextEdit>
#include <utility>

void PagesController::itemChange(QObject *sender)
{
    // Only the user's changes arrive here: the program shows values with the widgets'
    // signals held back.
    if (auto *combo = qobject_cast<QComboBox *>(sender)) {
        if (combo == FControls.profile) {
            ChooseProfile(combo->currentIndex());
            return;
        }
        const int k = Tag(combo);
        if (k < 0 || k >= qBound(0, FVersion.item, kMaxItems))
            return;
        const PageValues before = FPageValues;
        if (!FPageValues.chooseOption(k, combo->currentIndex()))
            return;
        const bool completed = LinkRuleRunner(FVersion, FPageValues).optionChanged(k);
        ShowPageValues();
        // Leaving the editor keeps the custom entry and its stored text; an editor that could
        // not open brings the previous choice and what the rules made of it back.
        if (completed && ApplyCustomEntry(k) == TItemEdit::Refused) {
            FPageValues = before;
            ShowPageValues();
        }
        return;
    }
    if (auto *track = qobject_cast<QSlider *>(sender)) {
        const int k = Tag(track);
        const PageValue *v = FPageValues.value(k);
        if (!v || track->value() < 0 || track->value() >= v->steps.size())
            return;
        FPageValues.setNumber(k, v->steps[track->value()]);
        if (QLabel *label = FControls.items[size_t(k)].trackValue)
            label->setText(TrackValueText(v->number));
    }
}

PagesController::TItemEdit PagesController::ApplyCustomEntry(int k)
{
    const PageValue &v = FPageValues.items[size_t(k)];
    if (!v.companionEnabled || !ModeFollowsCustomEntry(v.mode))
        return TItemEdit::None;
    QWidget *companion = FControls.items[size_t(k)].companion;
    if (!companion)
        return TItemEdit::None;
    // The user chose the custom entry: its value is next to edit.
    companion->setFocus();
    if (ModeHasSpin(v.mode) || FSession.isBusy())
        return TItemEdit::None;
    return EditItemText(k);
}

void PagesController::ChooseProfile(int index)
{
    const DeviceSession &session = FSession;
    // Demonstration pages have no controller to read: the choice is theirs at once.
    if (session.demoMode() || !session.connected()) {
        FPageValues.chooseProfile(index);
        return;
    }
    FChosenProfile = index;
    ProfileChange();
}

void PagesController::ProfileChange()
{
    DeviceSession &session = FSession;
    if (session.DeferUntilIdle(DeviceSession::UserRequest::ReadProfile, [this] { ProfileChange(); }))
        return;
    // The latest choice is read; until then a write stores the values shown under the
    // profile they belong to.
    const int wanted = std::exchange(FChosenProfile, -1);
    if (wanted < 0)
        return;
    const QString failed =
        FTexts.CommonText(QStringLiteral("profile_fail"), QStringLiteral("Read profile from ESC...fail!"));
    if (!session.connected()) {
        // The choice waited for a poll pass that lost the controller: the row shows again the
        // profile the pages hold.
        ShowPageValues();
        FFrame.message(failed + QLatin1Char('\n') + FTexts.say(LostBeforeRunNote()), smLog);
        return;
    }
    if (wanted == FPageValues.profile ||
        !MayReplaceUnsentEdits(
            {"edits_profile",
             "Your changes on the pages have not been written to the controller. Reading "
             "profile %1 replaces them with what the controller holds. Read it and drop your "
             "changes?",
             {QString::number(wanted + 1)}})) {
        ShowPageValues();
        return;
    }
    // The session fills the pages when the read succeeds.
    if (!session.ReadProfile(wanted).ok()) {
        // The pages still hold the profile they held: the row shows it again.
        ShowPageValues();
        FFrame.message(failed, smLog);
    }
}

void PagesController::itemEnterFocus(QObject *sender)
{
    int offset = 0;
    int topic = 0;
    auto *widget = qobject_cast<QWidget *>(sender);
    if (widget && (qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget) ||
                   qobject_cast<QLineEdit *>(widget) || qobject_cast<QSlider *>(widget) ||
                   qobject_cast<QPlainTextEdit *>(widget) || qobject_cast<QTextEdit *>(widget))) {
        const int parentY = widget->parentWidget() ? widget->parentWidget()->y() : 0;
        offset = parentY + widget->y() - 5;
        topic = Tag(widget);
    }
    // The callout points at the focused control.
    QWidget *callout = FWidgets.helpCallout;
    callout->setProperty("calloutOffset", offset);
    callout->setProperty("calloutLength", 11);
    callout->setGeometry(-7, callout->y(), 226, callout->height());
    FFrame.showHelp(topic);
}
