/*
 * Builds the frameless tool dialog from its designer form at a fixed size, and frees that form on
 * destruction.
 */
#include "app/frmprogress.h"

#include "ui_frmprogress.h"

TfrmProgress::TfrmProgress(QWidget *owner)
    : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint), ui(new Ui::TfrmProgress)
{
    ui->setupUi(this);
    setFixedSize(350, 91);
}

TfrmProgress::~TfrmProgress()
{
    // The dialog owns the form through a raw pointer, so it is deleted here.
    delete ui;
}
