// Handlers of the parameter-page controls. The link rules, the profile switch and the
// editors build on these.
#include "app/frminterface.h"

#include "link/settingslayout.h"
#include "pages/modelloader.h"
#include "pages/pageevents.h"
#include "platform/combo.h"
#include "platform/tag.h"
#include "ui_frminterface.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTextEdit>
#include <cmath>

namespace
{

class PageEvents : public QObject
{
public:
    explicit PageEvents(TfrmInterface &window) : QObject(&window), w(window)
    {
        setObjectName(QStringLiteral("pageEvents"));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            w.itemEnterFocus(watched);
        } else if (event->type() == QEvent::KeyPress && watched->objectName() == QLatin1String("eName")) {
            auto *key = static_cast<QKeyEvent *>(event);
            int code = key->key();
            const QString text = key->text();
            w.itemKeyDown(watched, code, text.isEmpty() ? QChar() : text[0]);
            if (code == 0) {
                // The key's own action is dropped; a typed character still goes in.
                if (auto *edit = qobject_cast<QLineEdit *>(watched);
                    edit && !text.isEmpty() && text[0].isPrint())
                    edit->insert(text);
                return true;
            }
        }
        return false;
    }

private:
    TfrmInterface &w;
};

} // namespace

QObject *CreatePageEvents(TfrmInterface &window)
{
    return new PageEvents(window);
}

namespace
{

enum TLinkAction { laHide = 0, laDisable = 1, laForce = 2 };

} // namespace

void TfrmInterface::itemChange(QObject *sender)
{
    if (auto *combo = qobject_cast<QComboBox *>(sender)) {
        if (combo->objectName() == QLatin1String("cbMode")) {
            ProfileChange(combo);
            return;
        }
        const int k = Tag(combo);
        if (k < 0 || k >= qBound(0, FVersion.item, kMaxItems))
            return;
        // A combo whose rules are being applied is not entered again: rules that lead back
        // to it would otherwise recurse without end.
        if (FRulesRunning.contains(combo))
            return;
        FRulesRunning.insert(combo);
        const bool userChange = FProgramChange == 0;
        {
            ProgramChange cascade(*this); // what the rules change is the program's doing
            const bool completed = ApplyLinkRules(combo, k);
            FRulesRunning.remove(combo);
            if (!completed)
                return;
        }
        ApplyCustomEntry(combo, k, userChange);
        return;
    }
    if (auto *track = qobject_cast<QSlider *>(sender))
        if (auto *label = findChild<QLabel *>(QLatin1Char('l') + track->objectName()))
            label->setText(QString::number(track->value()));
}

QWidget *TfrmInterface::ItemCompanion(int k, int mode) const
{
    // Spin box for the number kinds, hex text for curves and tables.
    if (mode == imComboInt || mode == imComboTenths || mode == imCurveBars || mode == imTableBars ||
        mode == imTableGraph || mode == imCurveGraph)
        return findChild<QWidget *>(QStringLiteral("eItem%1").arg(k));
    return nullptr;
}

bool TfrmInterface::ApplyLinkRules(QComboBox *combo, int k)
{
    const ITEM &item = FVersion.items[size_t(k)];
    if (item._mode == imCurveBars || item._link.isEmpty())
        return true;
    int bad = 0;
    bool ended = false;
    const QList<LinkRule> rules = ParseLinkRules(item._link, &bad, &ended);
    if (bad > int(ended))
        ShowInfo(QStringLiteral("Parameter %1: link rules that are not whole numbers are skipped.").arg(k),
                 smLog);
    const int s = combo->currentIndex();
    auto targetOf = [this](const LinkRule &r) {
        return findChild<QComboBox *>(QStringLiteral("cbItem%1").arg(r.target));
    };
    auto targetMode = [this](const LinkRule &r) {
        return r.target >= 0 && r.target < kMaxItems ? FVersion.items[size_t(r.target)]._mode : -1;
    };
    // Companion enabled with its target, and then only on the target's custom entry.
    auto syncCompanion = [this, &targetMode](const LinkRule &r, QComboBox *target) {
        if (QWidget *companion = ItemCompanion(r.target, targetMode(r)))
            companion->setEnabled(target->isEnabled() && target->currentIndex() >= 0 &&
                                  target->currentIndex() + 1 == target->count());
    };

    for (const LinkRule &r : rules) {
        QComboBox *target = targetOf(r);
        if (!target)
            continue;
        switch (r.action) {
        case laHide:
            target->setVisible(r.trigger != s);
            if (QWidget *companion = ItemCompanion(r.target, targetMode(r)))
                companion->setVisible(target->isVisibleTo(target->parentWidget()));
            break;
        case laDisable:
            target->setEnabled(r.trigger != s);
            syncCompanion(r, target);
            break;
        case laForce:
            if (r.trigger == s)
                SetComboIndex(target, r.value);
            syncCompanion(r, target);
            break;
        default:
            break;
        }
    }
    if (ended)
        return false;
    for (const LinkRule &r : rules) {
        QComboBox *target = targetOf(r);
        const int t = r.target;
        if (target && target->isEnabled() && t >= 0 && t < kMaxItems &&
            !FVersion.items[size_t(t)]._link.isEmpty())
            itemChange(target);
    }
    return true;
}

void TfrmInterface::ApplyCustomEntry(QComboBox *combo, int k, bool userChange)
{
    const int mode = FVersion.items[size_t(k)]._mode;
    const bool custom = combo->currentIndex() >= 0 && combo->currentIndex() + 1 == combo->count();
    const bool numbers = mode == imComboInt || mode == imComboTenths;
    const bool hexText = mode == imCurveBars || mode == imTableBars || mode == imTableGraph ||
                         mode == imCurveGraph || mode == imComboChart;
    if (!numbers && !hexText)
        return;
    QWidget *companion = findChild<QWidget *>(QStringLiteral("eItem%1").arg(k));
    if (!companion)
        return;
    companion->setEnabled(custom);
    // Focus and editors follow the user's own choice only, never a fill or a rule.
    if (!custom || !userChange)
        return;
    companion->setFocus();
    if (hexText && !FSession->FBusy)
        itemClick(companion);
}

void TfrmInterface::ProfileChange(QComboBox *combo)
{
    if (FProgramChange > 0) {
        FProfileIndex = combo->currentIndex(); // the pages now hold this profile's values
        return;
    }
    if (FSession->FBusy || !FSession->FConnected)
        return;
    const QString name = combo->objectName();
    const QString result = FSession->ReadProfile();
    // The read waited: look the combo up again rather than trust the pointer.
    combo = findChild<QComboBox *>(name);
    if (!combo)
        return;
    if (result.isEmpty()) {
        FProfileIndex = combo->currentIndex();
    } else {
        // The pages still hold the previous profile: select it again, so a later write
        // cannot store these values under the other profile.
        if (FProfileIndex >= 0 && FProfileIndex < combo->count()) {
            ProgramChange back(*this);
            SetComboIndex(combo, FProfileIndex);
        }
        ShowInfo(CommonText(QStringLiteral("profile_fail"), QStringLiteral("Read profile from ESC...fail!")),
                 smLog);
    }
}

void TfrmInterface::itemEnterFocus(QObject *sender)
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
    ui->Panel2->setProperty("calloutOffset", offset);
    ui->Panel2->setProperty("calloutLength", 11);
    ui->Panel2->setGeometry(-7, ui->Panel2->y(), 226, ui->Panel2->height());
    ShowHelpPanel(topic);
}

void TfrmInterface::itemKeyDown(QObject *sender, int &key, QChar ch)
{
    auto *edit = qobject_cast<QLineEdit *>(sender);
    // Only a key that types a character makes room for it: editing keys keep the name whole.
    if (!edit || edit->text().size() < 15 || !ch.isPrint() || edit->hasSelectedText())
        return;
    edit->setText(edit->text().left(14));
    key = 0;
}

void TfrmInterface::itemClick(QObject *sender)
{
    // The curve and table editors open from here.
    Q_UNUSED(sender);
}

void TfrmInterface::btnShowClick()
{
    // The RPM chart window opens from here.
}
