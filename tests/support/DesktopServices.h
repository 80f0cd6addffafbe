#pragma once
// The desktop's D-Bus services as the test's own, on a private bus (TPrivateBus): the screen
// saver, logind's manager and the notification service. Each answers on a connection and a
// thread of its own, so that a program's calls really go through the daemon, and each can be
// made to hang: while Holding, calls are logged but not answered until AnswerHeld (a late
// answer), or never. Leave takes a service off the bus as a crash would; its open calls then
// end with the daemon's NoReply.
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QVariant>

#include <atomic>
#include <vector>

// What a service was asked, one entry a call, readable from any thread.
class TCallLog
{
public:
    void Add(const QString &Call);
    QStringList Take();
    QStringList Peek() const;

private:
    mutable QMutex FMutex;
    QStringList FCalls;
};

class TFakeService : public QObject, protected QDBusContext
{
    Q_OBJECT
public:
    TCallLog Log;
    std::atomic<bool> Holding{false};
    // Sends the answers held so far; the number sent.
    int AnswerHeld();
    int HeldCount() const;
    // Forgets the calls held, answering none, and the locks handed out: as a fresh start.
    virtual void Reset();
    // Locks handed out and not yet given back.
    virtual int Outstanding() const { return 0; }
    // Puts the service's object at Path on Connection; false when the bus refused.
    virtual bool RegisterAt(QDBusConnection &Connection, const QString &Path);

protected:
    // The answer of the call being handled: Value now, or later while Holding.
    template <typename T> T Reply(T Value)
    {
        if (Holding)
            HoldAnswer(QVariant::fromValue(Value));
        else
            Answering(QVariant::fromValue(Value));
        return Value;
    }
    // Keeps the call to be answered later with Answer (none for a call without a result).
    void HoldAnswer(const QVariant &Answer = {});
    // Hears each answer as it is sent, now or late.
    virtual void Answering(const QVariant &) {}
    // Guards the held calls and a service's own state.
    mutable QMutex FMutex;

private:
    struct THeld {
        // By name: a held call must not keep a connection that left the bus open.
        QString Connection;
        QDBusMessage Call;
        QVariant Answer;
    };
    std::vector<THeld> FHeld;
};

class TScreenSaverService : public TFakeService
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // "Inhibit <app> <reason> <cookie>", "UnInhibit <cookie>".
    void Reset() override;
    int Outstanding() const override;
public slots:
    uint Inhibit(const QString &App, const QString &Reason);
    void UnInhibit(uint Cookie);

private:
    void Answering(const QVariant &Answer) override;
    std::atomic<uint> FCookie{40};
    QSet<uint> FOut;
};

// Each lock is the write end of a pipe whose read end the service keeps: its end of file shows
// that every copy of the lock was closed.
class TLoginService : public TFakeService
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~TLoginService() override;
    // The read ends, one a lock handed out, in order.
    QList<int> ReadEnds() const;
    // True once every copy of lock Index is closed.
    bool Released(int Index) const;
    // Locks still open, a held answer's among them.
    int Outstanding() const override;
    // "Inhibit <what> <who> <why> <mode>".
public slots:
    QDBusUnixFileDescriptor Inhibit(const QString &What, const QString &Who, const QString &Why, const QString &Mode);

private:
    QList<int> FReadEnds;
};

class TNotificationService : public TFakeService
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // "<app>|<summary>|<body>".
public slots:
    uint Notify(const QString &App, uint Replaces, const QString &Icon, const QString &Summary, const QString &Body,
                const QStringList &Actions, const QVariantMap &Hints, int Expiry);

private:
    std::atomic<uint> FId{0};
};

// The tray host's watcher (org.kde.StatusNotifierWatcher) hung: it holds its name and takes
// every call, introspection and properties too, and answers none. "<interface>.<member>".
class THungWatcherService : public TFakeService
{
    Q_OBJECT
public:
    THungWatcherService();
    bool RegisterAt(QDBusConnection &Connection, const QString &Path) override;

private:
    QDBusVirtualObject *FObject = nullptr;
};

// A tray host's watcher with a host registered: Qt then shows its icon as a StatusNotifierItem
// and registers it here. The log holds the bus names of the items registered.
class TStatusNotifierWatcherService : public TFakeService
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
public:
    bool RegisterAt(QDBusConnection &Connection, const QString &Path) override;
    bool IsStatusNotifierHostRegistered() const { return true; }
public slots:
    void RegisterStatusNotifierItem(const QString &Service);
};

// Offers a service object under its well-known name on the bus at Address, on a connection and
// a thread of its own.
class TServiceHost
{
public:
    TServiceHost(const QString &Address, const QString &Service, const QString &Path, TFakeService &Object);
    ~TServiceHost();
    TServiceHost(const TServiceHost &) = delete;
    TServiceHost &operator=(const TServiceHost &) = delete;

    // Takes the name and the object onto the bus; false when the bus refused.
    bool Join();
    // Off the bus, connection and all.
    void Leave();

private:
    QString FAddress;
    QString FService;
    QString FPath;
    TFakeService &FObject;
    QThread FThread;
    QString FConnectionName;
    bool FJoined = false;
};
