#include "app/pages/pagewidgets.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <cmath>

QString TrackValueText(double value)
{
    return QString::number(value, 'g', 12);
}

int TrackPosition(const PageValue &v, double value)
{
    int best = 0;
    for (int i = 0; i < v.steps.size(); ++i)
        if (std::abs(v.steps[i] - value) < std::abs(v.steps[best] - value))
            best = i;
    return best;
}

PageWidgets::PageWidgets(QWidget *pageArea)
{
    if (!pageArea)
        return;
    for (QWidget *w : pageArea->findChildren<QWidget *>()) {
        const QString name = w->objectName();
        if (name.startsWith(QLatin1String("cbItem")) || name.startsWith(QLatin1String("eItem")) ||
            name.startsWith(QLatin1String("leItem")) || name == QLatin1String("cbMode") ||
            name == QLatin1String("eName"))
            m_controls.insert(name, w);
    }
}

QComboBox *PageWidgets::combo(int k) const
{
    return qobject_cast<QComboBox *>(
        named(k == kProfileValue ? QStringLiteral("cbMode") : QStringLiteral("cbItem%1").arg(k)));
}

QLineEdit *PageWidgets::textBox(int k) const
{
    return qobject_cast<QLineEdit *>(named(QStringLiteral("eItem%1").arg(k)));
}

QDoubleSpinBox *PageWidgets::spin(int k) const
{
    return qobject_cast<QDoubleSpinBox *>(named(QStringLiteral("eItem%1").arg(k)));
}

QSlider *PageWidgets::track(int k) const
{
    return qobject_cast<QSlider *>(named(QStringLiteral("eItem%1").arg(k)));
}

QLabel *PageWidgets::trackLabel(int k) const
{
    return qobject_cast<QLabel *>(named(QStringLiteral("leItem%1").arg(k)));
}

QLineEdit *PageWidgets::nameBox() const
{
    return qobject_cast<QLineEdit *>(named(QStringLiteral("eName")));
}

namespace
{

void showOptions(QComboBox *c, const QStringList &options, int option)
{
    const QSignalBlocker quiet(c);
    bool same = c->count() == options.size();
    for (int i = 0; same && i < options.size(); ++i)
        same = c->itemText(i) == options[i];
    if (!same) {
        c->clear();
        c->addItems(options);
    }
    c->setCurrentIndex(option < options.size() ? option : -1);
}

void showVisible(QWidget *w, bool visible)
{
    if (w->isVisibleTo(w->parentWidget()) != visible)
        w->setVisible(visible);
}

} // namespace

void PageWidgets::show(const PageValues &values) const
{
    if (QComboBox *c = combo(kProfileValue))
        showOptions(c, values.profiles, values.profile);
    if (QLineEdit *e = nameBox()) {
        const QSignalBlocker quiet(e);
        if (e->text() != values.profileName)
            e->setText(values.profileName);
    }
    for (int k = 0; k < kMaxItems; ++k) {
        const PageValue &v = values.items[size_t(k)];
        if (!v.listed)
            continue;
        if (QComboBox *c = combo(k)) {
            showOptions(c, v.options, v.option);
            c->setEnabled(v.enabled);
            showVisible(c, v.visible);
        }
        if (QDoubleSpinBox *s = spin(k)) {
            const QSignalBlocker quiet(s);
            s->setRange(v.minimum, v.maximum);
            s->setValue(v.number);
            s->setEnabled(v.companionEnabled);
            showVisible(s, v.companionVisible);
        } else if (QSlider *t = track(k)) {
            const QSignalBlocker quiet(t);
            t->setRange(0, qMax(0, int(v.steps.size()) - 1));
            t->setValue(TrackPosition(v, v.number));
            if (QLabel *label = trackLabel(k))
                label->setText(TrackValueText(v.number));
        } else if (QLineEdit *e = textBox(k)) {
            const QSignalBlocker quiet(e);
            if (e->text() != v.text)
                e->setText(v.text);
            if (v.mode != imDisplay) {
                e->setEnabled(v.companionEnabled);
                showVisible(e, v.companionVisible);
            }
        }
    }
}
