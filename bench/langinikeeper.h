#pragma once
// A benchmark runs the window on the program folder; the window saves lang.ini at exit, so
// the file is put back as it was once the window is gone.
#include <QFile>
#include <QString>

class LangIniKeeper
{
public:
    explicit LangIniKeeper(const QString &programFolder) : m_path(programFolder + QStringLiteral("/lang.ini"))
    {
        QFile file(m_path);
        m_held = file.open(QIODevice::ReadOnly);
        if (m_held)
            m_bytes = file.readAll();
    }
    ~LangIniKeeper()
    {
        QFile file(m_path);
        if (m_held && file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(m_bytes);
    }
    LangIniKeeper(const LangIniKeeper &) = delete;
    LangIniKeeper &operator=(const LangIniKeeper &) = delete;

private:
    QString m_path;
    QByteArray m_bytes;
    bool m_held = false;
};
