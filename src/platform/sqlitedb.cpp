/*
 * Wraps an SQLite connection and its prepared statements. SqliteDb::open sets a deadline from the
 * shared default and registers progress as SQLite's progress handler. progress records why it
 * interrupts a step. SqliteStatement::step turns that record into the connection's error message
 * once SQLite reports the failed step. Statements refer to the connection they were prepared on
 * and write their failures into its message.
 */
#include "platform/sqlitedb.h"

#include <QFile>
#include <limits>
#include <sqlite3.h>

namespace
{
// Virtual machine steps between two looks at the deadline: a few microseconds of work.
constexpr int kProgressSteps = 1000;

std::atomic<int> &defaultWorkLimit()
{
    // Atomic, so the limit can be set and read from different threads; only connections opened
    // afterwards pick up a new value.
    static std::atomic<int> ms{SqliteDb::kDefaultWorkLimitMs};
    return ms;
}
} // namespace

void SqliteDb::SetDefaultWorkLimit(int ms)
{
    // SetDefaultWorkLimit(0) or (-5) puts back 5000 ms.
    defaultWorkLimit() = ms > 0 ? ms : kDefaultWorkLimitMs;
}

SqliteDb::~SqliteDb()
{
    close();
}

bool SqliteDb::open(const QString &path)
{
    return open(path, SQLITE_OPEN_READWRITE);
}

bool SqliteDb::openReadOnly(const QString &path)
{
    return open(path, SQLITE_OPEN_READONLY);
}

bool SqliteDb::open(const QString &path, int flags)
{
    // Closing first releases the handle of an earlier open, so reopening the same object does not
    // keep two connections.
    close();
    if (path.isEmpty()) {
        m_error = QStringLiteral("no database file");
        return false;
    }
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        m_error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromLatin1(sqlite3_errstr(rc));
        sqlite3_close(db); // a handle comes back even on failure
        return false;
    }
    m_db = db;
    m_error.clear();
    // The timer starts at opening and is shared by all statements: a query begun 4 s after open
    // under the 5000 ms default has about 1 s left.
    setDeadline(QDeadlineTimer(defaultWorkLimit().load()));
    // SQLite calls progress with `this` about every 1000 virtual machine steps; a nonzero return
    // makes the running step fail with an interrupt.
    sqlite3_progress_handler(m_db, kProgressSteps, &SqliteDb::progress, this);
    return true;
}

void SqliteDb::setDeadline(QDeadlineTimer deadline, const std::atomic<bool> *stop)
{
    m_deadline = deadline;
    // Only for the message in step(); the remaining time is clamped to fit an int.
    m_limitMs = int(qMin<qint64>(deadline.remainingTime(), std::numeric_limits<int>::max()));
    m_stop = stop;
    // Clearing the reason here keeps an earlier interruption from being reported for steps that
    // run under the new deadline.
    m_interruption = Interruption::None;
}

int SqliteDb::progress(void *self)
{
    auto *db = static_cast<SqliteDb *>(self);
    // A stop request takes precedence over an expired deadline when both hold.
    if (db->m_stop && db->m_stop->load())
        db->m_interruption = Interruption::Stopped;
    else if (db->m_deadline.hasExpired())
        db->m_interruption = Interruption::Deadline;
    // The reason stays recorded until the next setDeadline(), which is how step() learns it after
    // sqlite3_step returns.
    return db->m_interruption != Interruption::None;
}

void SqliteDb::close()
{
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

SqliteStatement::SqliteStatement(SqliteDb &db, const QString &sql) : m_db(db)
{
    if (!db.m_db) {
        db.m_error = QStringLiteral("database not open");
        return;
    }
    const QByteArray text = sql.toUtf8();
    // On failure prepare leaves the statement null, so ok() is false and every other method
    // returns its empty result.
    if (sqlite3_prepare_v2(db.m_db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK) {
        db.m_error = QString::fromUtf8(sqlite3_errmsg(db.m_db));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

bool SqliteStatement::bindText(int index, const QString &text)
{
    if (!m_stmt)
        return false;
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because `utf8` is freed when
    // this method returns.
    return sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

SqliteStatement::StepResult SqliteStatement::step()
{
    if (!m_stmt)
        return Error;
    switch (sqlite3_step(m_stmt)) {
    case SQLITE_ROW:
        return Row;
    case SQLITE_DONE:
        return Done;
    default:
        // A progress interruption surfaces here as a generic failure, so the recorded reason gives
        // the readable message in place of SQLite's own.
        if (m_db.m_interruption == SqliteDb::Interruption::Stopped)
            m_db.m_error = QStringLiteral("stopped");
        else if (m_db.m_interruption == SqliteDb::Interruption::Deadline)
            m_db.m_error = QStringLiteral("the database did not answer within %1 ms").arg(m_db.m_limitMs);
        else
            m_db.m_error = QString::fromUtf8(sqlite3_errmsg(m_db.m_db));
        return Error;
    }
}

int SqliteStatement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString SqliteStatement::columnText(int column) const
{
    if (!m_stmt)
        return QString();
    // Text is fetched before its size, the order SQLite requires, because the size is that of the
    // converted text.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    const int bytes = sqlite3_column_bytes(m_stmt, column);
    return text ? QString::fromUtf8(text, bytes) : QString();
}

QByteArray SqliteStatement::columnBlob(int column) const
{
    if (!m_stmt)
        return QByteArray();
    const void *blob = sqlite3_column_blob(m_stmt, column);
    const int bytes = sqlite3_column_bytes(m_stmt, column);
    return blob && bytes > 0 ? QByteArray(static_cast<const char *>(blob), bytes) : QByteArray();
}
