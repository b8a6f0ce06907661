/*
 * Maps the codec's numbered control calls onto Qt widgets found by object name below the page
 * area. The constructor collects, once, every descendant named cbItem… or eItem…, or exactly
 * cbMode or eName, into a hash. Each accessor builds the name from the number and casts the widget
 * to the type it needs. One eItem number can therefore be a line edit, a spin box or a slider, and
 * only the matching cast succeeds. A missing control, or one of another type, makes a setter do
 * nothing and a getter return an empty value.
 */
#include "pages/widgetcontrols.h"

#include "platform/combo.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>

namespace
{
const char *const kStandIn = "standIn";
} // namespace

// Qt's setValue with the current value emits nothing, so the signal is raised by hand. Either way,
// listeners see exactly one valueChanged.
void SetTrackValue(QSlider *track, int value)
{
    if (track->value() == value)
        emit track->valueChanged(value);
    else
        track->setValue(value);
}

WidgetPageControls::WidgetPageControls(QWidget *pageArea)
{
    // With no page area the hash stays empty, and every lookup returns null.
    if (!pageArea)
        return;
    // findChildren searches recursively, so controls nested in group boxes or tabs are found too.
    for (QWidget *w : pageArea->findChildren<QWidget *>()) {
        const QString name = w->objectName();
        if (name.startsWith(QLatin1String("cbItem")) || name.startsWith(QLatin1String("eItem")) ||
            name == QLatin1String("cbMode") || name == QLatin1String("eName"))
            m_controls.insert(name, w);
    }
}

QComboBox *WidgetPageControls::combo(int k) const
{
    // kModeCombo selects cbMode; any other number k selects cbItemk.
    return qobject_cast<QComboBox *>(
        named(k == kModeCombo ? QStringLiteral("cbMode") : QStringLiteral("cbItem%1").arg(k)));
}

QLineEdit *WidgetPageControls::textBox(int k) const
{
    return qobject_cast<QLineEdit *>(named(QStringLiteral("eItem%1").arg(k)));
}

QDoubleSpinBox *WidgetPageControls::spin(int k) const
{
    return qobject_cast<QDoubleSpinBox *>(named(QStringLiteral("eItem%1").arg(k)));
}

QSlider *WidgetPageControls::track(int k) const
{
    return qobject_cast<QSlider *>(named(QStringLiteral("eItem%1").arg(k)));
}

QLineEdit *WidgetPageControls::nameBox() const
{
    return qobject_cast<QLineEdit *>(named(QStringLiteral("eName")));
}

int WidgetPageControls::comboCount(int k) const
{
    return combo(k) ? combo(k)->count() : 0;
}

QString WidgetPageControls::comboText(int k, int i) const
{
    return combo(k) ? combo(k)->itemText(i) : QString();
}

void WidgetPageControls::setComboText(int k, int i, const QString &text)
{
    if (QComboBox *c = combo(k))
        c->setItemText(i, text);
}

// Trimming and refilling lists are no selections: the change handling runs only for the
// selection that follows.
void WidgetPageControls::removeLastComboEntry(int k)
{
    if (QComboBox *c = combo(k)) {
        const QSignalBlocker quiet(c);
        c->removeItem(c->count() - 1);
    }
}

void WidgetPageControls::setComboEntries(int k, const QStringList &entries)
{
    if (QComboBox *c = combo(k)) {
        const QSignalBlocker quiet(c);
        c->clear();
        c->addItems(entries);
    }
}

bool WidgetPageControls::comboEnabled(int k) const
{
    return combo(k) && combo(k)->isEnabled();
}

void WidgetPageControls::setComboEnabled(int k, bool on)
{
    if (QComboBox *c = combo(k))
        c->setEnabled(on);
}

int WidgetPageControls::comboIndex(int k) const
{
    return combo(k) ? combo(k)->currentIndex() : -1;
}

void WidgetPageControls::selectCombo(int k, int index)
{
    if (QComboBox *c = combo(k))
        SetComboIndex(c, index < c->count() ? index : -1);
}

QString WidgetPageControls::text(int k) const
{
    return textBox(k) ? textBox(k)->text() : QString();
}

void WidgetPageControls::setText(int k, const QString &text)
{
    if (QLineEdit *e = textBox(k))
        e->setText(text);
}

double WidgetPageControls::spinValue(int k) const
{
    // Gives 0.0 when no spin box has this number.
    return spin(k) ? spin(k)->value() : 0.0;
}

void WidgetPageControls::setSpin(int k, double minimum, double maximum, double value)
{
    if (QDoubleSpinBox *s = spin(k)) {
        // The range is set first because setValue clamps to the current range, so a value outside
        // the old range would otherwise be cut.
        s->setRange(minimum, maximum);
        s->setValue(value);
    }
}

int WidgetPageControls::trackValue(int k) const
{
    return track(k) ? track(k)->value() : 0;
}

void WidgetPageControls::setTrack(int k, int value)
{
    if (QSlider *t = track(k))
        SetTrackValue(t, value);
}

QString WidgetPageControls::name() const
{
    return nameBox() ? nameBox()->text() : QString();
}

void WidgetPageControls::setName(const QString &name)
{
    if (QLineEdit *e = nameBox())
        e->setText(name);
}

void WidgetPageControls::setNameEnabled(bool on)
{
    if (QLineEdit *e = nameBox())
        e->setEnabled(on);
}

QObject *WidgetPageControls::control(Kind kind, int k) const
{
    switch (kind) {
    case Combo:
        return combo(k);
    case Spin:
        return spin(k);
    case Track:
        return track(k);
    }
    // Reached only for a Kind value outside the three cases.
    return nullptr;
}

void WidgetPageControls::setStandIn(Kind kind, int k, std::optional<double> shown)
{
    if (QObject *o = control(kind, k))
        o->setProperty(kStandIn, shown ? QVariant(*shown) : QVariant());
}

std::optional<double> WidgetPageControls::standIn(Kind kind, int k) const
{
    const QObject *o = control(kind, k);
    const QVariant v = o ? o->property(kStandIn) : QVariant();
    if (!v.isValid())
        return std::nullopt;
    return v.toDouble();
}
