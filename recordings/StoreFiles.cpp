/*
 * Shared helpers for a database's files. IsDamage classifies SQLite codes, and MoveAside renames a
 * database and its companions to a name nothing uses yet. TOpenHere keeps a process-wide count of
 * holders for each absolute path under one mutex, so IsOpen is true while at least one holder for
 * that path lives.
 */
#include "StoreFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <map>
#include <mutex>

namespace {

// The order is used by MoveAside: the database is renamed first, then "-wal", "-shm" and ".live".
const QStringList Companions = {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral(".live")};

std::mutex OpenHereMutex;
// The map is a function-local static, keyed by absolute path, and counts live holders; every
// access takes OpenHereMutex.
std::map<QString, int> &OpenHere()
{
    static std::map<QString, int> paths;
    return paths;
}

// A dangling symlink counts as existing, so its name is never reused.
bool Exists(const QString &Path) { return QFileInfo::exists(Path) || QFileInfo(Path).isSymLink(); }

} // namespace

bool IsDamage(int Code)
{
    // Extended codes keep the primary code in the low byte, so SQLITE_CORRUPT_INDEX still counts
    // as damage.
    const int primary = Code & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool MoveAside(const QString &Path, QString &Moved, QString &Reason, const QStringList &Skip)
{
    const QString base = Path + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    auto taken = [](const QString &Name) {
        if (Exists(Name))
            return true;
        for (const QString &suffix : Companions)
            if (Exists(Name + suffix))
                return true;
        return false;
    };
    Moved = base;
    // A name is taken if it or any companion name exists: base, then base-2, base-3 and so on.
    for (int n = 2; taken(Moved); ++n)
        Moved = base + QLatin1Char('-') + QString::number(n);
    // The database first: while it stays, its log stays with it.
    QStringList suffixes = {QString()};
    suffixes += Companions;
    for (const QString &suffix : suffixes) {
        if (Skip.contains(suffix) || !Exists(Path + suffix))
            continue;
        QFile file(Path + suffix);
        if (!file.rename(Moved + suffix)) {
            Reason = file.errorString();
            return false;
        }
    }
    return true;
}

TOpenHere::TOpenHere(const QString &Path) : FPath(QFileInfo(Path).absoluteFilePath())
{
    const std::lock_guard lock(OpenHereMutex);
    ++OpenHere()[FPath];
}

TOpenHere::~TOpenHere()
{
    const std::lock_guard lock(OpenHereMutex);
    // At zero the entry is erased, so IsOpen's contains() turns false.
    if (--OpenHere()[FPath] <= 0)
        OpenHere().erase(FPath);
}

bool TOpenHere::IsOpen(const QString &Path)
{
    const std::lock_guard lock(OpenHereMutex);
    return OpenHere().contains(QFileInfo(Path).absoluteFilePath());
}
