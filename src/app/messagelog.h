#pragma once
// The message log: what the program told the user, newest first. It is kept here from the start
// and shown in the log box of the firmware page once that page is made.
#include <QPointer>
#include <QString>
#include <QStringList>

class QPlainTextEdit;

class MessageLog
{
public:
    void add(const QString &text);
    // From now on `box` shows the log.
    void showIn(QPlainTextEdit *box);
    // The log as the box shows it.
    QString text() const { return m_lines.join(QLatin1Char('\n')); }

private:
    QStringList m_lines; // newest first
    QPointer<QPlainTextEdit> m_box;
};
