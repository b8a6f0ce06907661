#pragma once
// The controls the page builder made, kept by parameter, and how they show the page values.
// The controls carry their run-time names (cbItem5, eItem5, leItem5, lItem5, cbMode, eName) for
// the captions and for whoever reads the window; the pages reach them through this record.
#include "pages/pagevalues.h"
#include "pages/paramodel.h"

#include <QPointer>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The controls of one parameter row.
struct ItemControls {
    QPointer<QLabel> label;
    QPointer<QComboBox> combo;
    // The spin box, track bar or text box beside the combo, or in its place.
    QPointer<QWidget> companion;
    // The value shown beside a track bar.
    QPointer<QLabel> trackValue;
};

// Every control of the latest build; a control of an earlier build reads as null.
struct PageControls {
    // The parameter pages' layouts, pages 1 to 6 (tabLayout2 to tabLayout7).
    std::array<QPointer<QWidget>, kMaxPages> layouts;
    std::array<ItemControls, kMaxItems> items;
    // The profile row.
    QPointer<QComboBox> profile;
    QPointer<QLineEdit> profileName;
};

// Shows the values; the controls' own change signals stay quiet, so showing is no edit.
void ShowValues(const PageControls &controls, const PageValues &values);

// The text of a track value: whole numbers without decimals.
QString TrackValueText(double value);
// The position of `value` among a track bar's values.
int TrackPosition(const PageValue &v, double value);
