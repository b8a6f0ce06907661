#pragma once
// The track-bar editor: one vertical bar per point of a curve or table. The rules live in
// TrackBarRules; the bars show them and feed them the user's moves.
#include "pages/curveedit.h"

#include <QDialog>
#include <QList>

class QLabel;
class QSlider;

namespace Ui
{
class TfrmAdjust;
}

class TfrmAdjust : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAdjust(QWidget *owner);
    ~TfrmAdjust() override;

    // Builds the bars for `rules` (already loaded with the stored values) and shows them.
    void BuildTrackBars(const TrackBarRules &rules);
    void TrackBarChange(QSlider *sender);
    void CheckBox1Click();

    QSlider *TrackBar(int j) const;
    const TrackBarRules &Rules() const { return FRules; }
    Ui::TfrmAdjust *ui;

private:
    void showValues();
    void showScale(QLabel *label, int value);

    TrackBarRules FRules;
    QList<QSlider *> FBars;
    QList<QLabel *> FValueLabels;
};
