/*
 * Builds the file names for chart pictures and export lines, writes them, and picks the folder a
 * save dialog opens in. Each save hands WriteOrReplaceFile a lambda that writes the content to the
 * device, and the lambda's bool decides whether the save succeeds. Picture type and extension come
 * from the same switch, with BMP as the default in both places.
 */
#include "SaveFiles.h"

#include "FileReplacement.h"
#include "ImageWriters.h"
#include "display/ExportLines.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QImage>
#include <QString>

namespace {

// Lines are gathered into blocks of about this size before they are written.
constexpr qsizetype ExportBlockBytes = 1 << 20;

// Bmp, and any value outside the enum, falls through to ".bmp".
QString Extension(TPictureType Type)
{
    switch (Type) {
    case TPictureType::Jpeg:
        return QStringLiteral(".jpg");
    case TPictureType::Png:
        return QStringLiteral(".png");
    case TPictureType::Bmp:
        break;
    }
    return QStringLiteral(".bmp");
}

} // namespace

QString FileNameWithExtension(const QString &FileName, const QString &Extension)
{
    // Only a dot in the last path element starts an extension.
    const qsizetype nameStart = FileName.lastIndexOf(QLatin1Char('/')) + 1;
    // Example: in "/tmp/a.b/c" the dot sits before nameStart, so the whole name is kept and the
    // result is "/tmp/a.b/c.csv".
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot >= nameStart ? FileName.left(dot) : FileName;
    return stem + Extension;
}

QString PictureFileName(const QString &FileName, TPictureType Type)
{
    return FileNameWithExtension(FileName, Extension(Type));
}

bool SavePictureFile(const QImage &Picture, TPictureType Type, const QString &FileName, TSaveFailure *Failure)
{
    return WriteOrReplaceFile(
        FileName,
        [&](QIODevice &File) {
            // Types outside the enum are written as BMP, which matches the extension Extension
            // gives them.
            switch (Type) {
            case TPictureType::Jpeg:
                return WriteJpeg(Picture, File);
            case TPictureType::Png:
                return WritePng(Picture, File);
            case TPictureType::Bmp:
                break;
            }
            return WriteBmp(Picture, File);
        },
        Failure);
}

bool SaveExportFile(const TExportLines &Lines, const QString &FileName, TSaveFailure *Failure)
{
    return WriteOrReplaceFile(
        FileName,
        [&](QIODevice &File) {
            // Room for ExportBlockBytes plus one line of at most MaxLineBytes, since the block is
            // flushed only after a line pushes it over the threshold.
            QByteArray block(ExportBlockBytes + qsizetype(TExportLines::MaxLineBytes), Qt::Uninitialized);
            qsizetype used = 0;
            const std::size_t count = Lines.Count();
            for (std::size_t i = 0; i < count; ++i) {
                used += qsizetype(Lines.WriteLine(i, block.data() + used));
                // Flushes when the block is full or after the last line; with no lines nothing is
                // written, which leaves an empty file.
                if (used >= ExportBlockBytes || i + 1 == count) {
                    // A short write fails the whole save.
                    if (File.write(block.constData(), used) != used)
                        return false;
                    used = 0;
                }
            }
            return true;
        },
        Failure);
}

QString SaveDialogFolder(const QString &LastSaved, const QString &Fallback)
{
    const QFileInfo info(LastSaved.isEmpty() ? Fallback : LastSaved);
    // Through links too: /dev/fd leads into /proc.
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so the absolute path is used
    // instead.
    const QString folder = canonical.isEmpty() ? info.absoluteFilePath() : canonical;
    for (const QString &system : {QStringLiteral("/proc"), QStringLiteral("/sys"), QStringLiteral("/dev")})
        if (folder == system || folder.startsWith(system + QLatin1Char('/')))
            return QDir::homePath();
    return folder;
}
