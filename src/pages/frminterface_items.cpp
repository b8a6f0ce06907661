// Handlers of the parameter-page controls. The link rules, the profile switch and the
// editors build on these.
#include "app/frminterface.h"

#include "pages/pageevents.h"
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

namespace {

class PageEvents : public QObject {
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
                if (auto *edit = qobject_cast<QLineEdit *>(watched); edit && !text.isEmpty() && text[0].isPrint())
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

QObject *CreatePageEvents(TfrmInterface &window) { return new PageEvents(window); }

void TfrmInterface::itemChange(QObject *sender)
{
    if (auto *combo = qobject_cast<QComboBox *>(sender)) {
        if (combo->objectName() == QLatin1String("cbMode"))
            return;
        const int k = Tag(combo);
        if (k < 0 || k >= qBound(0, FVersion.item, kMaxItems))
            return;
        // The spin box or curve text goes with the last ("custom") entry.
        const int mode = FVersion.items[size_t(k)]._mode;
        const bool custom = combo->currentIndex() >= 0 && combo->currentIndex() + 1 == combo->count();
        QWidget *companion = nullptr;
        if (ModeHasSpin(mode))
            companion = findChild<QAbstractSpinBox *>(QStringLiteral("eItem%1").arg(k));
        else if (ModeIsCurve(mode) || ModeIsTable(mode) || mode == imComboChart)
            companion = findChild<QLineEdit *>(QStringLiteral("eItem%1").arg(k));
        if (companion)
            companion->setEnabled(custom);
        return;
    }
    if (auto *track = qobject_cast<QSlider *>(sender))
        if (auto *label = findChild<QLabel *>(QLatin1Char('l') + track->objectName()))
            label->setText(QString::number(track->value()));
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
    Q_UNUSED(ch);
    auto *edit = qobject_cast<QLineEdit *>(sender);
    if (!edit || edit->text().size() < 15)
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
