/*
 * Fake desktop D-Bus services and the host that puts each on a bus on its own connection and
 * thread. Every call is written to the service's TCallLog. Reply answers at once, or, while
 * Holding, marks the reply delayed and queues the message with its connection's name and answer
 * until AnswerHeld sends them. The Answering hook sees each answer as it goes out, which is how
 * the screen saver counts cookies actually handed out. Login locks are pipes whose read end shows
 * when every copy of the write end is closed.
 */
#include "DesktopServices.h"

#include <QDBusMessage>
#include <QMutexLocker>

#include <poll.h>
#include <unistd.h>

void TCallLog::Add(const QString &Call)
{
    const QMutexLocker lock(&FMutex);
    FCalls << Call;
}

QStringList TCallLog::Take()
{
    const QMutexLocker lock(&FMutex);
    return std::exchange(FCalls, {});
}

QStringList TCallLog::Peek() const
{
    const QMutexLocker lock(&FMutex);
    return FCalls;
}

void TFakeService::HoldAnswer(const QVariant &Answer)
{
    // Tells QtDBus not to send the slot's return value; the reply goes out only from AnswerHeld.
    setDelayedReply(true);
    const QMutexLocker lock(&FMutex);
    FHeld.push_back({connection().name(), message(), Answer});
}

int TFakeService::AnswerHeld()
{
    std::vector<THeld> held;
    {
        const QMutexLocker lock(&FMutex);
        // Taken out under the lock and sent outside it: Answering in the screen saver takes
        // FMutex, which would deadlock if still held here.
        held.swap(FHeld);
    }
    for (THeld &call : held) {
        // Only answers with a value reach Answering, so a held Inhibit counts as outstanding only
        // once its cookie is actually sent.
        if (call.Answer.isValid())
            Answering(call.Answer);
        // The connection is looked up again by name at send time.
        QDBusConnection(call.Connection)
            .send(call.Answer.isValid() ? call.Call.createReply(call.Answer) : call.Call.createReply());
    }
    return static_cast<int>(held.size());
}

void TFakeService::Reset()
{
    Holding = false;
    {
        const QMutexLocker lock(&FMutex);
        FHeld.clear();
    }
    Log.Take();
}

int TFakeService::HeldCount() const
{
    const QMutexLocker lock(&FMutex);
    return static_cast<int>(FHeld.size());
}

uint TScreenSaverService::Inhibit(const QString &App, const QString &Reason)
{
    // FCookie starts at 40, so the first cookie is 41.
    const uint cookie = ++FCookie;
    Log.Add(QStringLiteral("Inhibit %1 %2 %3").arg(App, Reason).arg(cookie));
    return Reply(cookie);
}

void TScreenSaverService::UnInhibit(uint Cookie)
{
    Log.Add(QStringLiteral("UnInhibit %1").arg(Cookie));
    {
        const QMutexLocker lock(&FMutex);
        FOut.remove(Cookie);
    }
    if (Holding)
        HoldAnswer();
}

void TScreenSaverService::Answering(const QVariant &Answer)
{
    const QMutexLocker lock(&FMutex);
    // A cookie counts as outstanding from the moment its answer is sent until UnInhibit removes
    // it.
    FOut.insert(Answer.toUInt());
}

void TScreenSaverService::Reset()
{
    TFakeService::Reset();
    const QMutexLocker lock(&FMutex);
    FOut.clear();
}

int TScreenSaverService::Outstanding() const
{
    const QMutexLocker lock(&FMutex);
    return static_cast<int>(FOut.size());
}

TLoginService::~TLoginService()
{
    for (int fd : FReadEnds)
        ::close(fd);
}

QList<int> TLoginService::ReadEnds() const
{
    const QMutexLocker lock(&FMutex);
    return FReadEnds;
}

bool TLoginService::Released(int Index) const
{
    const QList<int> ends = ReadEnds();
    if (Index < 0 || Index >= ends.size())
        return false;
    pollfd poller{ends[Index], POLLIN, 0};
    char byte;
    // Zero timeout: true only when the read end is readable and the read hits end of file, meaning
    // no write end is still open; a still-open lock makes poll return 0.
    return ::poll(&poller, 1, 0) == 1 && ::read(ends[Index], &byte, 1) == 0;
}

int TLoginService::Outstanding() const
{
    int outstanding = 0;
    // Counts the locks whose write end is still open anywhere.
    for (int i = 0; i < ReadEnds().size(); ++i)
        outstanding += Released(i) ? 0 : 1;
    return outstanding;
}

QDBusUnixFileDescriptor TLoginService::Inhibit(const QString &What, const QString &Who, const QString &Why,
                                               const QString &Mode)
{
    Log.Add(QStringList{QStringLiteral("Inhibit"), What, Who, Why, Mode}.join(QLatin1Char(' ')));
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    {
        const QMutexLocker lock(&FMutex);
        FReadEnds << fds[0];
    }
    // QDBusUnixFileDescriptor keeps its own duplicate, so the original write end is closed here
    // and only the copy sent to the caller keeps the lock.
    QDBusUnixFileDescriptor lock(fds[1]);
    ::close(fds[1]);
    return Reply(lock);
}

uint TNotificationService::Notify(const QString &App, uint, const QString &, const QString &Summary,
                                  const QString &Body, const QStringList &, const QVariantMap &, int)
{
    Log.Add(QStringList{App, Summary, Body}.join(QLatin1Char('|')));
    return Reply(++FId);
}

bool TFakeService::RegisterAt(QDBusConnection &Connection, const QString &Path)
{
    return Connection.registerObject(Path, this, QDBusConnection::ExportAllSlots);
}

namespace {

// A virtual object sees every call to its path before Qt's own introspection and properties.
class TUnansweringObject final : public QDBusVirtualObject
{
public:
    TUnansweringObject(TCallLog &Log, QObject *Parent) : QDBusVirtualObject(Parent), FLog(Log) {}
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &Message, const QDBusConnection &) override
    {
        // Logs the call and claims it handled without sending a reply, so the caller waits until
        // its timeout or until the host leaves.
        FLog.Add(Message.interface() + QLatin1Char('.') + Message.member());
        return true;
    }

private:
    TCallLog &FLog;
};

} // namespace

// A child, so that it moves to the host's thread with the service.
THungWatcherService::THungWatcherService() : FObject(new TUnansweringObject(Log, this)) {}

bool THungWatcherService::RegisterAt(QDBusConnection &Connection, const QString &Path)
{
    return Connection.registerVirtualObject(Path, FObject);
}

bool TStatusNotifierWatcherService::RegisterAt(QDBusConnection &Connection, const QString &Path)
{
    return Connection.registerObject(Path, this,
                                     QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
}

void TStatusNotifierWatcherService::RegisterStatusNotifierItem(const QString &Service)
{
    // An item may name its object path instead; it is then the caller's.
    Log.Add(Service.startsWith(QLatin1Char('/')) ? message().service() : Service);
}

TServiceHost::TServiceHost(const QString &Address, const QString &Service, const QString &Path, TFakeService &Object)
    : FAddress(Address), FService(Service), FPath(Path), FObject(Object)
{
    // Started before the move, so the object's slots run on this thread from the first call.
    FThread.start();
    FObject.moveToThread(&FThread);
}

TServiceHost::~TServiceHost()
{
    // Disconnects before the thread stops, so no call is dispatched to an object whose thread has
    // ended.
    Leave();
    FThread.quit();
    FThread.wait();
}

bool TServiceHost::Join()
{
    if (FJoined)
        return true;
    static std::atomic<int> serial{0};
    // A serial makes each name unique across hosts and rejoins, since connectToBus with a name
    // already in use returns that existing connection.
    FConnectionName = QStringLiteral("service-%1-%2").arg(FService).arg(++serial);
    QDBusConnection connection = QDBusConnection::connectToBus(FAddress, FConnectionName);
    // Stops at the first failure of connect, name or object, and then drops the connection.
    FJoined = connection.isConnected() && connection.registerService(FService) && FObject.RegisterAt(connection, FPath);
    if (!FJoined)
        QDBusConnection::disconnectFromBus(FConnectionName);
    return FJoined;
}

void TServiceHost::Leave()
{
    if (!FJoined)
        return;
    QDBusConnection::disconnectFromBus(FConnectionName);
    FJoined = false;
}
