#include "app/startupnotes.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <cstdio>

StartupNotes::StartupNotes(QPlainTextEdit *log) : QObject(log), m_log(log)
{
    connect(m_log, &QPlainTextEdit::textChanged, this, [this] {
        // Put back after the change has run its course: the log may be in the middle of
        // being cleared and refilled.
        if (m_notes.isEmpty() || m_restorePosted)
            return;
        m_restorePosted = true;
        QMetaObject::invokeMethod(this, &StartupNotes::keepInLog, Qt::QueuedConnection);
    });
}

void StartupNotes::add(const QString &text)
{
    m_notes.prepend(text);
    std::fprintf(stderr, "quendral: %s\n", qPrintable(text));
    std::fflush(stderr);
}

QString StartupNotes::block() const
{
    return m_notes.join(QLatin1Char('\n'));
}

void StartupNotes::keepInLog()
{
    m_restorePosted = false;
    const QString notes = block();
    const QString shown = m_log->toPlainText();
    if (shown.endsWith(notes))
        return;
    // Newer messages stay on top; the start-up notes are the oldest lines.
    QTextCursor cursor(m_log->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(shown.isEmpty() ? notes : QLatin1Char('\n') + notes);
}
