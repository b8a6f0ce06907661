#pragma once
// The borderless progress window of one transfer: a label and a bar.
#include <QDialog>

namespace Ui
{
class TfrmProgress;
}

class TfrmProgress : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmProgress(QWidget *owner);
    ~TfrmProgress() override;
    Ui::TfrmProgress *ui;
};
