#pragma once
// The message dialog: one label and an Ok button; created once and reused.
#include <QDialog>

namespace Ui
{
class TfrmInfo;
}

class TfrmInfo : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInfo(QWidget *owner);
    ~TfrmInfo() override;
    // The message, with the dialog sized to show all of it.
    void ShowText(const QString &text);
    void btnOkClick();
    Ui::TfrmInfo *ui;
};
