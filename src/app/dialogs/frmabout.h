#pragma once
// The About window: logo, a short text with an optional link, and a Credits button that
// fades the text out and scrolls the credits column. Made for each opening.
#include <QDialog>

class QPropertyAnimation;
class QTimer;

namespace Ui
{
class TfrmAbout;
}

class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *owner);
    ~TfrmAbout() override;

    void FormCreate();
    void Button1Click(); // Credits
    void Button2Click(); // Close
    void CreditsTimerTimer();
    void Text2Click();
    void Text3Click();

    Ui::TfrmAbout *ui;
    QTimer *CreditsTimer;
    QPropertyAnimation *Slide; // the credits column moving up, looping

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Animates the opacity of `widget` to `to` over `ms`; with `wait`, returns once it ended.
    void fade(QWidget *widget, double to, int ms, bool wait);
    static void openLink(const QString &text);
};
