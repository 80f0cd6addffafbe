// Opening the database. Files that are no database of ours, a damaged or truncated one, and a
// log without its database are moved aside as they are, nothing deleted and nothing written to
// them first, and a new database is made in their place; what cannot be written leaves the
// store unavailable with the cause, and the window records in memory only.
#include "LiveLocks.h"
#include "RecordingSchema.h"
#include "RecordingStore.h"
#include "Sqlite.h"
#include "StoreFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QString Log = QStringLiteral("-wal");
const QString Index = QStringLiteral("-shm");

enum class THeader { Empty, Plausible, Damaged };

std::uint32_t BigEndian32(const QByteArray &Bytes, int At)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | static_cast<std::uint8_t>(Bytes[At + i]);
    return value;
}

// What the first page says about the file, before SQLite is trusted with it. A truncated file
// still opens and only fails at the first page beyond its end, perhaps in the middle of a
// recording, so it is caught here by its size. Only while no connection of this process has
// the file open: closing the descriptor read here would drop their locks.
THeader ProbeHeader(const QString &Path)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return THeader::Plausible; // SQLite tells why
    const qint64 size = file.size();
    if (size == 0)
        return THeader::Empty;
    const QByteArray head = file.read(100);
    if (head.size() < 100 || !head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return THeader::Damaged;
    const std::uint32_t rawPageSize = static_cast<std::uint8_t>(head[16]) << 8 | static_cast<std::uint8_t>(head[17]);
    const qint64 pageSize = rawPageSize == 1 ? 65536 : rawPageSize;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return THeader::Damaged;
    // While a write-ahead log holds pages, the main file may lag behind its own header; the
    // recorder's check of every page finds what is missing then.
    if (QFileInfo(Path + Log).size() > 0)
        return THeader::Plausible;
    const std::uint32_t pages = BigEndian32(head, 28);
    const bool pagesValid = pages != 0 && BigEndian32(head, 24) == BigEndian32(head, 92);
    if (size % pageSize != 0 || (pagesValid && size < qint64(pages) * pageSize))
        return THeader::Damaged;
    return THeader::Plausible;
}

enum class TContent { Ours, Made, Newer, Foreign };

// Looks at what the file holds before anything changes it (setting the journal mode writes):
// someone else's database must be moved aside as it was.
int CheckContent(TSqlDatabase &Db, int BusyTimeoutMs, TContent &Content)
{
    sqlite3_busy_timeout(Db.Handle(), BusyTimeoutMs);
    std::int64_t version = 0;
    std::int64_t objects = 0;
    Content = TContent::Ours;
    if (int code = Db.QueryValue("PRAGMA user_version", version); code != SQLITE_OK)
        return code;
    if (int code = Db.QueryValue("SELECT count(*) FROM sqlite_master", objects); code != SQLITE_OK)
        return code;
    if (version > RecordingSchemaVersion) {
        Content = TContent::Newer;
        return SQLITE_OK;
    }
    if (version == 0 && objects == 0) {
        Content = TContent::Made;
        return MakeRecordingDatabase(Db, BusyTimeoutMs);
    }
    if (!HasRecordingTables(Db)) {
        // Stamped as ours but without the tables: damaged; otherwise another program's.
        Content = version == 0 ? TContent::Foreign : TContent::Ours;
        return version == 0 ? SQLITE_OK : SQLITE_CORRUPT;
    }
    if (int code = ConfigureConnection(Db, BusyTimeoutMs); code != SQLITE_OK)
        return code;
    // The list's table is read whole now, so that no nonsense is ever listed or offered; the
    // frames are checked by the recorder's thread before it writes anything.
    return CheckPages(Db, "recording");
}

// Why the file cannot be written, looked at before SQLite opens it (it would say "not an
// error" or fail only at the first write).
TStoreProblem WriteProblem(const QFileInfo &Info)
{
#ifdef Q_OS_WIN
    Q_UNUSED(Info);
#else
    struct stat status = {};
    for (const QString &suffix : {QString(), Log, Index}) {
        const QByteArray file = QFile::encodeName(Info.absoluteFilePath() + suffix);
        if (::stat(file.constData(), &status) == 0 && ::access(file.constData(), W_OK) != 0)
            return status.st_uid != ::geteuid() ? TStoreProblem::spOtherOwner : TStoreProblem::spReadOnlyFile;
    }
    const QByteArray folder = QFile::encodeName(Info.absolutePath());
    if (::stat(folder.constData(), &status) == 0 && ::access(folder.constData(), W_OK | X_OK) != 0)
        return status.st_uid != ::geteuid() ? TStoreProblem::spOtherOwner : TStoreProblem::spReadOnlyFolder;
#endif
    return TStoreProblem::spNone;
}

TStoreProblem ProblemOf(int Code)
{
    if (Code == SQLITE_READONLY_DIRECTORY)
        return TStoreProblem::spReadOnlyFolder;
    return (Code & 0xFF) == SQLITE_READONLY ? TStoreProblem::spReadOnlyFile : TStoreProblem::spOther;
}

} // namespace

TStoreOpening TRecordingStore::Open(const QString &Path)
{
    FOpenHere.reset();
    FPath = Path;
    FLocks.reset();
    FDb = std::make_unique<TSqlDatabase>();
    FOpening = {};
    auto unavailable = [this](TStoreProblem Problem, const QString &Reason) {
        FDb->Close();
        FOpening.Status = TStoreStatus::ssUnavailable;
        FOpening.Problem = Problem;
        FOpening.Reason = Reason;
        return FOpening;
    };

    const QFileInfo info(Path);
    for (const QString &suffix : {QString(), Log, Index}) {
        const QFileInfo part(Path + suffix);
        if ((part.exists() || part.isSymLink()) && !part.isFile())
            return unavailable(TStoreProblem::spNotAFile, Path + suffix);
    }
    if (!QDir().mkpath(info.absolutePath()))
        return unavailable(TStoreProblem::spOther,
                           QStringLiteral("cannot make the folder %1").arg(info.absolutePath()));
    if (const TStoreProblem problem = WriteProblem(info); problem != TStoreProblem::spNone)
        return unavailable(problem, {});

    bool renewed = false;
    QString why;
    // SQLite deletes a log found beside an empty or missing database.
    if (!TOpenHere::IsOpen(Path) && QFileInfo(Path).size() == 0 && QFileInfo(Path + Log).size() > 0) {
        if (!MoveAside(Path, FOpening.MovedAsideTo, why))
            return unavailable(TStoreProblem::spOther, why);
        renewed = true;
        FOpening.Problem = TStoreProblem::spStrayLog;
    }

    TContent content = TContent::Ours;
    const QDeadlineTimer waited(BusyTimeoutMs);
    for (;;) {
        const bool openHere = !renewed && TOpenHere::IsOpen(Path);
        const bool hadLog = QFileInfo::exists(Path + Log);
        const bool hadIndex = QFileInfo::exists(Path + Index);
        const THeader header = !info.exists() ? THeader::Empty : openHere ? THeader::Plausible : ProbeHeader(Path);
        int code = SQLITE_NOTADB;
        if (header != THeader::Damaged) {
            code = FDb->Open(Path, false);
            if (code == SQLITE_OK && sqlite3_db_readonly(FDb->Handle(), "main") == 1)
                code = SQLITE_READONLY;
            if (code == SQLITE_OK)
                code = CheckContent(*FDb, BusyTimeoutMs, content);
        }
        if (code == SQLITE_OK && content != TContent::Foreign)
            break;
        // Two copies making the file at once: the one that finds the other's schema half made
        // gets no busy wait from SQLite (its read cannot become a write), so it starts again.
        const int primary = code & 0xFF;
        if ((primary == SQLITE_BUSY || primary == SQLITE_LOCKED) && !waited.hasExpired()) {
            FDb->Close();
            QThread::msleep(20);
            continue;
        }
        QString reason = FDb->IsOpen() ? FDb->ErrorText() : QString();
        if (reason.isEmpty() || reason == QLatin1String("not an error"))
            reason = QString::fromUtf8(sqlite3_errstr(code));
        FDb->Close();
        if ((!IsDamage(code) && content != TContent::Foreign) || renewed)
            return unavailable(ProblemOf(code), reason);
        // A log or index that only this opening made is not part of what was found.
        QStringList made;
        if (!openHere && !hadLog)
            made << Log;
        if (!openHere && !hadIndex)
            made << Index;
        if (!MoveAside(Path, FOpening.MovedAsideTo, why, made))
            return unavailable(TStoreProblem::spOther, why);
        for (const QString &suffix : made)
            QFile::remove(Path + suffix);
        renewed = true;
        FOpening.Problem = content == TContent::Foreign ? TStoreProblem::spForeign : TStoreProblem::spDamaged;
        content = TContent::Ours;
    }

    if (content == TContent::Newer) {
        FDb->Close();
        if (FDb->Open(Path, true) != SQLITE_OK)
            return unavailable(TStoreProblem::spOther, FDb->ErrorText());
        sqlite3_busy_timeout(FDb->Handle(), BusyTimeoutMs);
        FOpening.Status = TStoreStatus::ssReadOnly;
        FOpening.Problem = TStoreProblem::spNewer;
    } else {
        FOpening.Status = renewed ? TStoreStatus::ssRenewed : TStoreStatus::ssReady;
    }
    if (content != TContent::Newer)
        FDb->KeepLogOnClose(false);
    FLocks = std::make_unique<TLiveLocks>(Path);
    FOpenHere = std::make_unique<TOpenHere>(Path);
    return FOpening;
}
