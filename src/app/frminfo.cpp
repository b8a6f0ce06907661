#include "app/frminfo.h"

#include "ui_frminfo.h"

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

void TfrmInfo::btnOkClick()
{
    done(1);
}
