/*
 * The message dialog starts at 314 by 152. For each text it grows wider, then taller, until the
 * label fits, and centres Ok beneath the label.
 */
#include "app/frminfo.h"

#include "ui_frminfo.h"

#include <QLabel>
#include <QPushButton>

TfrmInfo::TfrmInfo(QWidget *owner) : QDialog(owner), ui(new Ui::TfrmInfo)
{
    ui->setupUi(this);
    setFixedSize(314, 152);
    connect(ui->btnOk, &QPushButton::clicked, this, &TfrmInfo::btnOkClick);
}

TfrmInfo::~TfrmInfo()
{
    delete ui;
}

void TfrmInfo::ShowText(const QString &text)
{
    // The dialog keeps its size for a short message; a longer one widens it, then makes it
    // taller, so that no line is cut off.
    constexpr int kWidth = 314, kHeight = 152, kMaxWidth = 560, kMargin = 17;
    constexpr int kLabelTop = 30, kLabelHeight = 60, kButtonGap = 16;
    QLabel *label = ui->Label1;
    label->setText(text);
    int width = kWidth;
    int needed = label->heightForWidth(width - 2 * kMargin);
    // Widens in 60-pixel steps up to 560 while the wrapped text needs more than 60 pixels; from
    // 314 the widths tried are 374, 434, 494, 554, 560.
    while (needed > kLabelHeight && width < kMaxWidth) {
        width = qMin(kMaxWidth, width + 60);
        needed = label->heightForWidth(width - 2 * kMargin);
    }
    const int labelHeight = qMax(kLabelHeight, needed);
    // Label height beyond 60 is added to the base height; a 90-pixel label gives a height of 182.
    const int height = kHeight + labelHeight - kLabelHeight;
    setFixedSize(width, height);
    ui->ControlsScene->setGeometry(0, 0, width, height);
    label->setGeometry(kMargin + 3, kLabelTop, width - 2 * kMargin, labelHeight);
    QPushButton *ok = ui->btnOk;
    ok->move((width - ok->width()) / 2, kLabelTop + labelHeight + kButtonGap);
}

void TfrmInfo::btnOkClick()
{
    done(1);
}
