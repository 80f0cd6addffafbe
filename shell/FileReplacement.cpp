#include "FileReplacement.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The device's words for what failed, else the system's last error (errno is cleared before
// each attempt); none where the content failed before it reached the file.
bool Failed(const QFileDevice &File, QString &Reason)
{
    if (File.error() != QFileDevice::NoError)
        Reason = File.errorString();
    else if (errno != 0)
        Reason = qt_error_string(errno);
    return false;
}

bool FailedWithErrno(QString &Reason)
{
    Reason = qt_error_string(errno);
    return false;
}

bool WriteThrough(const QString &FileName, const std::function<bool(QIODevice &)> &Content, QString &Reason)
{
    QSaveFile file(FileName);
    return (file.open(QIODevice::WriteOnly) && Content(file) && file.commit()) || Failed(file, Reason);
}

#ifndef Q_OS_WIN
enum class TTargetKind { Missing, Regular, Other };

TTargetKind KindOf(const QByteArray &Path, struct stat &Info)
{
    if (::stat(Path.constData(), &Info) == 0)
        return S_ISREG(Info.st_mode) ? TTargetKind::Regular : TTargetKind::Other;
    // A link that leads nowhere would be replaced by a file of ours: not ours to replace.
    struct stat link = {};
    return ::lstat(Path.constData(), &link) == 0 ? TTargetKind::Other : TTargetKind::Missing;
}

bool WriteAll(int Descriptor, const char *Data, qint64 Size)
{
    while (Size > 0) {
        const ssize_t written = ::write(Descriptor, Data, static_cast<size_t>(Size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        Data += written;
        Size -= written;
    }
    return true;
}

// For a file with further hard links, or one whose owner a new file could not take on: the
// content is written completely to a temporary file first, then copied into the file itself.
bool WriteInPlace(const QString &FileName, const QByteArray &Path, const struct stat &Earlier,
                  const std::function<bool(QIODevice &)> &Content, QString &Reason)
{
    QTemporaryFile staged(QFileInfo(FileName).absolutePath() + QStringLiteral("/.korvane-XXXXXX"));
    if (!staged.open() || !Content(staged) || !staged.flush() || !staged.seek(0))
        return Failed(staged, Reason);
    const int target = ::open(Path.constData(), O_WRONLY | O_CLOEXEC);
    if (target < 0)
        return FailedWithErrno(Reason);
    bool copied = true;
    qint64 size = 0;
    while (copied) {
        const QByteArray block = staged.read(1 << 20);
        if (block.isEmpty())
            break;
        copied = WriteAll(target, block.constData(), block.size());
        size += block.size();
    }
    copied = copied && staged.atEnd() && ::ftruncate(target, size) == 0 && ::fsync(target) == 0;
    copied = ::close(target) == 0 && copied;
    if (!copied) {
        FailedWithErrno(Reason);
        // The earlier content is gone already; the complete new content takes the name instead.
        staged.setAutoRemove(false);
        [[maybe_unused]] const int owned = ::fchown(staged.handle(), Earlier.st_uid, Earlier.st_gid);
        ::fchmod(staged.handle(), Earlier.st_mode & 07777);
        staged.close();
        if (::rename(QFile::encodeName(staged.fileName()).constData(), Path.constData()) != 0) {
            FailedWithErrno(Reason);
            QFile::remove(staged.fileName());
            return false;
        }
    }
    return true;
}
#endif

} // namespace

bool FileTargetExists(const QString &FileName)
{
    const QFileInfo info(FileName);
    return info.exists() || info.isSymLink();
}

bool WriteOrReplaceFile(const QString &FileName, const std::function<bool(QIODevice &)> &Content, TSaveFailure *Failure)
{
    TSaveFailure unused;
    TSaveFailure &failure = Failure ? *Failure : unused;
    failure = {};
    errno = 0;
#ifdef Q_OS_WIN
    return WriteThrough(FileName, Content, failure.SystemReason);
#else
    const QByteArray path = QFile::encodeName(FileName);
    struct stat earlier = {};
    switch (KindOf(path, earlier)) {
    case TTargetKind::Missing:
        return WriteThrough(FileName, Content, failure.SystemReason);
    case TTargetKind::Other:
        failure.NotAFile = true;
        return false;
    case TTargetKind::Regular:
        break;
    }
    if (earlier.st_nlink == 1) {
        QSaveFile file(FileName);
        if (!file.open(QIODevice::WriteOnly))
            return Failed(file, failure.SystemReason);
        const int handle = file.handle();
        const bool sameOwner = ::fchown(handle, earlier.st_uid, earlier.st_gid) == 0;
        if (sameOwner) {
            if (::fchmod(handle, earlier.st_mode & 07777) != 0)
                return FailedWithErrno(failure.SystemReason);
            return (Content(file) && file.commit()) || Failed(file, failure.SystemReason);
        }
        file.cancelWriting();
    }
    return WriteInPlace(FileName, path, earlier, Content, failure.SystemReason);
#endif
}
