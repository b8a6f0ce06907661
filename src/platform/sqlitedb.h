#pragma once
// Small owners of an SQLite connection and statement. Databases are only ever opened
// read-write without the create flag: a missing file is an error, never a new empty file.
// Every database the program reads came with an update, so no query may run unbounded:
// a connection's statements give up at a deadline, or sooner when told to stop.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <atomic>

struct sqlite3;
struct sqlite3_stmt;

class SqliteDb
{
public:
    // How long the statements of a connection may work in all, from its opening, unless
    // setDeadline() says otherwise. The settings databases answer in milliseconds.
    static constexpr int kDefaultWorkLimitMs = 5000;
    // Why the last statement gave up before its end.
    enum class Interruption { None, Deadline, Stopped };

    // The limit of the connections opened afterwards; tests shorten it. 0 or less restores
    // the default.
    static void SetDefaultWorkLimit(int ms);

    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb &) = delete;
    SqliteDb &operator=(const SqliteDb &) = delete;

    // An empty path is refused rather than opening a temporary database.
    bool open(const QString &path);
    // Read-only, for looking at a database that is not in use yet.
    bool openReadOnly(const QString &path);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    // Statements give up once `deadline` has passed, or as soon as *stop is set (from any
    // thread). Applies from now on; a later open() puts the default back.
    void setDeadline(QDeadlineTimer deadline, const std::atomic<bool> *stop = nullptr);
    Interruption interruption() const { return m_interruption; }
    sqlite3 *handle() const { return m_db; }
    // The reason of the last failure (open, prepare, step).
    const QString &errorMessage() const { return m_error; }

private:
    friend class SqliteStatement;
    bool open(const QString &path, int flags);
    static int progress(void *self);
    sqlite3 *m_db = nullptr;
    QString m_error;
    QDeadlineTimer m_deadline;
    int m_limitMs = kDefaultWorkLimitMs; // of the deadline, for the message
    const std::atomic<bool> *m_stop = nullptr;
    Interruption m_interruption = Interruption::None;
};

class SqliteStatement
{
public:
    enum StepResult { Row, Done, Error };

    // Check ok() before use; a failed prepare leaves the reason in the database's errorMessage().
    SqliteStatement(SqliteDb &db, const QString &sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool ok() const { return m_stmt != nullptr; }
    // Parameters count from 1; the text is bound as UTF-8 and copied by the library.
    bool bindText(int index, const QString &text);
    StepResult step();
    int columnCount() const;
    QString columnText(int column) const;
    // A NULL or zero-length blob gives an empty array.
    QByteArray columnBlob(int column) const;

private:
    SqliteDb &m_db;
    sqlite3_stmt *m_stmt = nullptr;
};
