#pragma once
// The recordings database as files on disk, for tests that damage it and compare what was
// moved aside with what was there.
#include "recordings/Sqlite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sqlite3.h>

// The file's SHA-256, or empty when it cannot be read.
inline QByteArray FileDigest(const QString &Path)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// 8 KiB that no reader takes for a database, or with Header, a database header and then garbage.
inline bool WriteGarbage(const QString &Path, bool Header = false)
{
    QByteArray bytes(8192, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919) >> 3);
    if (Header)
        bytes.replace(0, 16, QByteArray("SQLite format 3\0", 16));
    QFile file(Path);
    return QDir().mkpath(QFileInfo(Path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}

// A one-number answer of the database at Path, -1 when it has none; asked as another program
// would, which leaves no log behind when it is the last to close.
inline std::int64_t AskDatabase(const QString &Path, const char *Sql)
{
    TSqlDatabase db;
    if (db.Open(Path, false) != SQLITE_OK)
        return -1;
    db.KeepLogOnClose(false);
    return db.QueryInt(Sql, -1);
}

// The frame table's root page, or its last leaf page.
inline int FramePage(const QString &Path, bool Last)
{
    return int(AskDatabase(Path, Last ? "SELECT max(pageno) FROM dbstat WHERE name = 'frame' AND pagetype = 'leaf'"
                                      : "SELECT rootpage FROM sqlite_master WHERE name = 'frame'"));
}

// Turns bytes From..To of page Page (counted from 1) over, as a failing disk would.
inline bool DamagePage(const QString &Path, int Page, int From, int To)
{
    QFile file(Path);
    if (Page < 1 || !file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray head = file.read(18);
    const qint64 pageSize = (static_cast<std::uint8_t>(head[16]) << 8) | static_cast<std::uint8_t>(head[17]);
    const qint64 at = (Page - 1) * pageSize + From;
    file.seek(at);
    QByteArray bytes = file.read(To - From);
    for (char &byte : bytes)
        byte = char(~byte);
    file.seek(at);
    return file.write(bytes) == bytes.size();
}

// "ok", or what SQLite's check of every page found.
inline QString IntegrityCheck(const QString &Path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(Path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *check = nullptr;
    QString result = QStringLiteral("cannot check: ") + QString::fromUtf8(sqlite3_errmsg(db));
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
        sqlite3_step(check) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)));
    sqlite3_finalize(check);
    sqlite3_close(db);
    return result;
}

inline void Execute(const QString &Path, const QByteArray &Sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(Path.toUtf8().constData(), &db);
    QVERIFY2(sqlite3_exec(db, Sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
    sqlite3_close(db);
}
