/*
 * Copies page values into the controls of the latest build, holding each control's signals with a
 * QSignalBlocker so that showing a value never reaches the change handlers. Rows not listed are
 * skipped. A combo is refilled only when its option texts differ, and a widget's visibility is set
 * only when it changes. A track bar shows the index of the step nearest the value, with the exact
 * number in its label.
 */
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
    // Up to 12 significant digits with trailing zeros dropped, so 2.0 shows as "2" and 0.25 as
    // "0.25".
    return QString::number(value, 'g', 12);
}

int TrackPosition(const PageValue &v, double value)
{
    // Linear scan for the step closest to value; on a tie the earlier index wins, and an empty
    // step list gives 0. Steps {0, 10, 20} with value 14 give index 1.
    int best = 0;
    for (int i = 0; i < v.steps.size(); ++i)
        if (std::abs(v.steps[i] - value) < std::abs(v.steps[best] - value))
            best = i;
    return best;
}

namespace
{

void showOptions(QComboBox *c, const QStringList &options, int option)
{
    const QSignalBlocker quiet(c);
    // The list is rebuilt only when its count or any text differs, so an unchanged list keeps its
    // items.
    bool same = c->count() == options.size();
    for (int i = 0; same && i < options.size(); ++i)
        same = c->itemText(i) == options[i];
    if (!same) {
        c->clear();
        c->addItems(options);
    }
    // An option beyond the end of the list leaves the combo with no selection (-1).
    c->setCurrentIndex(option < options.size() ? option : -1);
}

void showVisible(QWidget *w, bool visible)
{
    // Visibility is judged relative to the parent, so a control on a hidden page is not shown or
    // hidden again needlessly.
    if (w->isVisibleTo(w->parentWidget()) != visible)
        w->setVisible(visible);
}

} // namespace

void ShowValues(const PageControls &controls, const PageValues &values)
{
    if (QComboBox *c = controls.profile)
        showOptions(c, values.profiles, values.profile);
    if (QLineEdit *e = controls.profileName) {
        const QSignalBlocker quiet(e);
        if (e->text() != values.profileName)
            e->setText(values.profileName);
    }
    for (int k = 0; k < kMaxItems; ++k) {
        const PageValue &v = values.items[size_t(k)];
        const ItemControls &row = controls.items[size_t(k)];
        if (!v.listed)
            continue;
        if (QComboBox *c = row.combo) {
            showOptions(c, v.options, v.option);
            c->setEnabled(v.enabled);
            showVisible(c, v.visible);
        }
        if (auto *s = qobject_cast<QDoubleSpinBox *>(row.companion)) {
            const QSignalBlocker quiet(s);
            s->setRange(v.minimum, v.maximum);
            s->setValue(v.number);
            s->setEnabled(v.companionEnabled);
            showVisible(s, v.companionVisible);
        } else if (auto *t = qobject_cast<QSlider *>(row.companion)) {
            const QSignalBlocker quiet(t);
            // The slider runs over step indexes; an empty step list still gives the valid range 0
            // to 0.
            t->setRange(0, qMax(0, int(v.steps.size()) - 1));
            t->setValue(TrackPosition(v, v.number));
            if (QLabel *label = row.trackValue)
                label->setText(TrackValueText(v.number));
        } else if (auto *e = qobject_cast<QLineEdit *>(row.companion)) {
            const QSignalBlocker quiet(e);
            if (e->text() != v.text)
                e->setText(v.text);
            // Display-mode text boxes keep whatever enabled and visible state they were built
            // with.
            if (v.mode != imDisplay) {
                e->setEnabled(v.companionEnabled);
                showVisible(e, v.companionVisible);
            }
        }
    }
}
