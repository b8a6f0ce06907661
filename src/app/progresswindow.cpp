/*
 * Owns at most one progress form at a time. open closes any earlier form, then makes a new one
 * centred on the owner window. note, advance and set do nothing while no form is open. close
 * deletes the form, and the destructor closes it too.
 */
#include "app/progresswindow.h"

#include "app/frmprogress.h"
#include "platform/screenplace.h"
#include "platform/texts.h"
#include "ui_frmprogress.h"

namespace
{
QString caption(const Texts &texts)
{
    return texts.CommonText(QStringLiteral("Process"), QStringLiteral("Progress Status: Please Wait..."));
}
} // namespace

ProgressWindow::~ProgressWindow()
{
    close();
}

void ProgressWindow::open(int maximum)
{
    close();
    m_form = new TfrmProgress(&m_owner);
    m_form->setStyle(m_owner.style());
    m_form->ui->Label1->setText(caption(m_texts));
    m_form->ui->ProgressBar1->setMaximum(maximum);
    m_form->ui->ProgressBar1->setValue(0);
    const QRect main = m_owner.frameGeometry();
    MoveOnScreen(m_form, main.center() - QPoint(m_form->width() / 2, m_form->height() / 2), &m_owner);
    m_form->show();
}

void ProgressWindow::note(const QString &text)
{
    if (!m_form)
        return;
    // Two lines above the bar.
    QLabel *label = m_form->ui->Label1;
    // The label is moved to y 8 and made 38 high so the caption and the note fit as two lines.
    label->setGeometry(label->x(), 8, label->width(), 38);
    label->setText(caption(m_texts) + QLatin1Char('\n') + text);
}

void ProgressWindow::close()
{
    delete m_form.data();
    m_form = nullptr;
}

void ProgressWindow::advance(int bytes)
{
    if (m_form)
        set(m_form->ui->ProgressBar1->value() + bytes);
}

void ProgressWindow::set(int value)
{
    if (!m_form)
        return;
    QProgressBar *bar = m_form->ui->ProgressBar1;
    // A value past the maximum is dropped and the bar stays as it was: with maximum 100 and value
    // 90, advance(20) asks for 110 and leaves 90.
    if (value > bar->maximum())
        return;
    bar->setValue(value);
    // The form is repainted at once, so progress shows even while the caller keeps the event loop
    // busy.
    m_form->repaint();
}

TfrmProgress *ProgressWindow::form() const
{
    return m_form;
}
