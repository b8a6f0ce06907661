/*
 * The track-bar curve editor, a fixed 650×380 dialog that ends with 1 on Ok and 2 on Cancel.
 * BuildTrackBars copies the rules and builds one 24-px column for each entry inside the
 * HorzListBox1 scroll area. Each column holds an upright value label, a vertical slider and its
 * 1-based number. A slider change writes into FRules, and then every column is redrawn from
 * FRules, so the bars always show the rules as SetValue left them. The Linear box only passes its
 * state to the rules.
 */
#include "app/dialogs/frmadjust.h"

#include "ui_frmadjust.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace
{
constexpr int kItemWidth = 24;

// A value label turned upright so that five digits fit above a narrow bar.
class UprightLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    // Moving the origin to the bottom edge and turning by -90° lays the label's height along the
    // text, so the text reads upward.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.translate(0, height());
        p.rotate(-90);
        p.drawText(QRect(0, 0, height(), width()), Qt::AlignCenter, text());
    }
};
} // namespace

TfrmAdjust::TfrmAdjust(QWidget *owner) : QDialog(owner), ui(new Ui::TfrmAdjust)
{
    ui->setupUi(this);
    setFixedSize(650, 380);
    connect(ui->CheckBox1, &QCheckBox::clicked, this, &TfrmAdjust::CheckBox1Click);
    connect(ui->btnOk, &QPushButton::clicked, this, [this] { done(1); });
    connect(ui->btnCancel, &QPushButton::clicked, this, [this] { done(2); });
}

TfrmAdjust::~TfrmAdjust()
{
    delete ui;
}

void TfrmAdjust::BuildTrackBars(const TrackBarRules &rules)
{
    FRules = rules;
    auto *row = new QWidget;
    // The columns are 18 px shorter than the scroll area so they fit above its horizontal scroll
    // bar.
    const int height = ui->HorzListBox1->height() - 18; // room for the scroll bar
    row->resize(FRules.Count() * kItemWidth, height);
    QFont small = font();
    small.setPointSize(7);
    for (int j = 0; j < FRules.Count(); ++j) {
        auto *item = new QWidget(row);
        item->setGeometry(j * kItemWidth, 0, kItemWidth, height);
        auto *layout = new QVBoxLayout(item);
        layout->setContentsMargins(0, 2, 0, 2);
        layout->setSpacing(2);
        // "15000" is only a first text; showValues writes the real value before the dialog is
        // shown.
        auto *value = new UprightLabel(QStringLiteral("15000"), item);
        value->setFixedSize(19, 32);
        value->setObjectName(QStringLiteral("lbl%1").arg(j));
        value->setFont(small);
        auto *bar = new QSlider(Qt::Vertical, item);
        bar->setObjectName(QStringLiteral("Trackbar%1").arg(j));
        bar->setRange(FRules.Minimum(), FRules.Maximum());
        bar->setTracking(true);
        // Tab reaches every bar; the arrow keys then move it by its step.
        bar->setFocusPolicy(Qt::StrongFocus);
        auto *caption = new QLabel(QString::number(j + 1), item);
        caption->setFont(small);
        caption->setAlignment(Qt::AlignCenter);
        layout->addWidget(value, 0, Qt::AlignHCenter);
        layout->addWidget(bar, 1, Qt::AlignHCenter);
        layout->addWidget(caption);
        // The captured slider tells TrackBarChange which column moved.
        connect(bar, &QSlider::valueChanged, this, [this, bar] { TrackBarChange(bar); });
        FBars.append(bar);
        FValueLabels.append(value);
    }
    ui->HorzListBox1->setWidget(row);
    showScale(ui->Label1, FRules.Maximum());
    showScale(ui->Label2, FRules.Minimum());
    showValues();
}

QSlider *TfrmAdjust::TrackBar(int j) const
{
    return j >= 0 && j < FBars.size() ? FBars[j] : nullptr;
}

void TfrmAdjust::TrackBarChange(QSlider *sender)
{
    // A slider that is not one of FBars is ignored.
    const int t = int(FBars.indexOf(sender));
    if (t < 0)
        return;
    FRules.SetValue(t, sender->value());
    showValues();
    ui->Label65->setText(QString::number(FRules.Value(t)));
}

void TfrmAdjust::CheckBox1Click()
{
    FRules.SetLinear(ui->CheckBox1->isChecked());
}

void TfrmAdjust::showScale(QLabel *label, int value)
{
    // The scale has only the room left of the bars: five digits get a smaller font, not cut off.
    const QString text = QString::number(value);
    QFont f = label->font();
    // Steps down by half a point until the number fits, but not below 5 pt. Below that it is drawn
    // cut off.
    while (f.pointSizeF() > 5 && QFontMetrics(f).horizontalAdvance(text) > label->contentsRect().width())
        f.setPointSizeF(f.pointSizeF() - 0.5);
    label->setFont(f);
    label->setText(text);
}

void TfrmAdjust::showValues()
{
    for (int j = 0; j < FBars.size(); ++j) {
        // The blocker stops setValue from re-entering TrackBarChange while every column is
        // redrawn.
        QSignalBlocker quiet(FBars[j]);
        const int v = FRules.Value(j);
        FBars[j]->setValue(v);
        FBars[j]->setSingleStep(FRules.Step(j));
        // Page Up and Page Down move a bar by ten of its own steps.
        FBars[j]->setPageStep(10 * FRules.Step(j));
        FBars[j]->setToolTip(QString::number(v));
        FValueLabels[j]->setText(QString::number(v));
    }
}
