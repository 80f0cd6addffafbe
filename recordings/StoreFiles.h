#pragma once
// The files of one database on disk: the database, its log "-wal", its index "-shm" and the
// live-lock file ".live". Moving them aside renames them together and deletes nothing; which
// databases this process has open is known here, because closing any descriptor of a database
// file drops every lock this process's connections hold on it.
#include <QStringList>

// SQLite's codes for a file that is damaged or no database at all.
bool IsDamage(int Code);

// Renames the database and the files beside it that exist to Path + ".damaged-<UTC time>[-N]"
// (the suffixes kept), a name no file has yet. Moved is that name; false with Reason when the
// first file could not be renamed. Files listed in Skip ("-wal", "-shm") stay where they are.
bool MoveAside(const QString &Path, QString &Moved, QString &Reason, const QStringList &Skip = {});

// While an object of this kind lives, the database at Path counts as open in this process.
class TOpenHere
{
public:
    explicit TOpenHere(const QString &Path);
    ~TOpenHere();
    TOpenHere(const TOpenHere &) = delete;
    TOpenHere &operator=(const TOpenHere &) = delete;

    static bool IsOpen(const QString &Path);

private:
    QString FPath;
};
