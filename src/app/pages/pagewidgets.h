#pragma once
// The page widgets of the main window, found by their run-time names (cbItem5, eItem5,
// leItem5, cbMode, eName), and how they show the page values.
#include "pages/pagevalues.h"

#include <QHash>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSlider;
class QWidget;

class PageWidgets
{
public:
    // Looks the controls up once, below `pageArea`.
    explicit PageWidgets(QWidget *pageArea);

    QComboBox *combo(int k) const; // kProfileValue: cbMode
    QLineEdit *textBox(int k) const;
    QDoubleSpinBox *spin(int k) const;
    QSlider *track(int k) const;
    QLabel *trackLabel(int k) const;
    QLineEdit *nameBox() const;

    // Shows the values; the widgets' own change signals stay quiet, so showing is no edit.
    void show(const PageValues &values) const;

private:
    QWidget *named(const QString &name) const { return m_controls.value(name); }
    QHash<QString, QWidget *> m_controls;
};

// The text of a track value: whole numbers without decimals.
QString TrackValueText(double value);
// The position of `value` among a track bar's values.
int TrackPosition(const PageValue &v, double value);
