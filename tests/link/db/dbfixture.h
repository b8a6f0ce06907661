/*
 * MakeDatabase builds a fresh SQLite file by running the shipped schema script, then adds an
 * optional dbversion row, one splash row for each device type, one controller for each pair of
 * type and hardware, and one software row for each firmware entry. Keys are counted from 1 in the
 * order they are first seen. SampleImageRows reads the joined firmware rows back from every
 * database that opens.
 */
#pragma once
// Small settings databases written by the tests themselves, in the shipped schema, and the
// firmware rows of the sample databases the build generates.
#include "link/settingsdb.h"
#include "platform/sqlitedb.h"

#include <QFile>
#include <QMap>
#include <QString>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <vector>

struct FixtureFirmware {
    QString deviceType;
    QString hardware;
    QString version;        // bootloader_version
    QByteArray image = "x"; // bootloader blob
};

// Rows get software keys in the order given, so the newest comes last.
inline void MakeDatabase(const QString &path, const QString &dbVersion,
                         const std::vector<FixtureFirmware> &rows,
                         const QStringList &typesWithoutFirmware = {})
{
    QFile schema(QStringLiteral(QUENDRAL_DATA_DIR "/db/schema.sql"));
    ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
    // The file is removed first so rows from an earlier run do not remain.
    QFile::remove(path);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, schema.readAll().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Texts are bound from parameter 1 in order, and a blob, if given, goes after them.
    // SQLITE_TRANSIENT makes SQLite copy each value, because the UTF-8 temporary dies at the end
    // of its statement.
    auto run = [db](const QString &sql, const QStringList &texts, const QByteArray &blob = {}) {
        sqlite3_stmt *st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        int i = 1;
        for (const QString &t : texts)
            sqlite3_bind_text(st, i++, t.toUtf8().constData(), -1, SQLITE_TRANSIENT);
        if (!blob.isNull())
            sqlite3_bind_blob(st, i, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(st);
    };
    // A null version writes no dbversion row, while an empty but non-null one still inserts a row.
    if (!dbVersion.isNull())
        run(QStringLiteral("insert into dbversion (name) values (?)"), {dbVersion});
    QMap<QString, int> splash, controller;
    auto splashKey = [&](const QString &type) {
        if (!splash.contains(type)) {
            splash.insert(type, int(splash.size()) + 1);
            run(QStringLiteral("insert into splash (key, title) values (%1, ?)").arg(splash[type]), {type});
        }
        return splash[type];
    };
    // These types get splash keys before any firmware row, so they end up with no controller.
    for (const QString &type : typesWithoutFirmware)
        splashKey(type);
    int key = 0;
    for (const FixtureFirmware &r : rows) {
        // Type and hardware are joined with a newline, so the same hardware under two types gets
        // two controllers. For example, rows (A,h1), (A,h1), (B,h1) get controllers 1, 1 and 2 and
        // software keys 1, 2 and 3.
        const QString id = r.deviceType + QLatin1Char('\n') + r.hardware;
        if (!controller.contains(id)) {
            const int s = splashKey(r.deviceType);
            controller.insert(id, int(controller.size()) + 1);
            run(QStringLiteral("insert into controller (key, name, splash_key) values (%1, ?, %2)")
                    .arg(controller[id])
                    .arg(s),
                {r.hardware});
        }
        run(QStringLiteral(
                "insert into software (key, controller_key, bootloader_version, version, bootloader) "
                "values (%1, %2, ?, ?, ?)")
                .arg(++key)
                .arg(controller[id]),
            {r.version, r.version}, r.image);
    }
    sqlite3_close(db);
}

struct SampleImageRow {
    QString database, hardware, deviceType, version;
};

// Every firmware image of the sample settings databases beside the program.
inline QList<SampleImageRow> SampleImageRows()
{
    QList<SampleImageRow> rows;
    for (const QString &path : FindSettingsDatabases(QStringLiteral(QUENDRAL_BIN_DIR))) {
        SqliteDb db;
        // Databases that fail to open are skipped, and software rows with no matching controller
        // or splash drop out of the join.
        if (!db.open(path))
            continue;
        SqliteStatement st(db,
                           "select b.name, c.title, a.bootloader_version from software a join controller b "
                           "on a.controller_key=b.key join splash c on b.splash_key=c.key");
        while (st.ok() && st.step() == SqliteStatement::Row)
            rows.append({path, st.columnText(0), st.columnText(1), st.columnText(2)});
    }
    return rows;
}
