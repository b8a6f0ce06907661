/*
 * Keeps every message in a list, newest first, and mirrors it into an attached box, which is
 * refilled whole on attaching.
 */
#include "app/messagelog.h"

#include <QPlainTextEdit>
#include <QTextCursor>

void MessageLog::add(const QString &text)
{
    m_lines.prepend(text);
    if (!m_box)
        return;
    // Newest message on top.
    if (m_box->document()->isEmpty()) {
        // The first text goes in alone, so the last line never ends in a newline.
        m_box->setPlainText(text);
    } else {
        QTextCursor cursor(m_box->document());
        cursor.movePosition(QTextCursor::Start);
        cursor.insertText(text + QLatin1Char('\n'));
    }
}

void MessageLog::showIn(QPlainTextEdit *box)
{
    m_box = box;
    if (m_box)
        m_box->setPlainText(text());
}
