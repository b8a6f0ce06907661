#pragma once
// Messages logged while the program starts (a lang.ini section without "demo", a picture that
// cannot be read, a missing lang.ini) explain what the user will find missing for the whole
// run. The device scans that follow clear the message log, so these notes are kept at its
// bottom for good; they also go to standard error, where a start from a terminal shows them.
#include <QObject>
#include <QStringList>

class QPlainTextEdit;

class StartupNotes : public QObject
{
public:
    explicit StartupNotes(QPlainTextEdit *log);
    // `text` has just been put on top of the log.
    void add(const QString &text);
    QStringList notes() const { return m_notes; }

private:
    void keepInLog();
    QString block() const;

    QPlainTextEdit *m_log;
    QStringList m_notes; // newest first, as the log shows them
    bool m_restorePosted = false;
};
