#include "SleepInhibitor.h"

#include "DesktopBus.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QTimer>

#include <array>
#include <optional>
#endif

namespace {

class TInhibitorState : public TSleepInhibitor
{
public:
    TSleepLock State() const override { return FState; }

protected:
    void SetState(TSleepLock State)
    {
        if (State == FState)
            return;
        FState = State;
        if (Changed)
            Changed(State);
    }
    TSleepLock FState = slNotWanted;
};

#ifdef Q_OS_WIN

class TExecutionStateInhibitor final : public TInhibitorState
{
public:
    ~TExecutionStateInhibitor() override
    {
        if (FState == slHeld)
            SetThreadExecutionState(ES_CONTINUOUS);
    }

    void SetWanted(bool Wanted, const QString &) override
    {
        if (Wanted == (FState != slNotWanted))
            return;
        if (Wanted) {
            SetState(SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) != 0 ? slHeld : slUnavailable);
            return;
        }
        if (FState == slHeld)
            SetThreadExecutionState(ES_CONTINUOUS);
        SetState(slNotWanted);
    }
};

#else

const QString AppName = QStringLiteral("Korvane");
const QString LoginService = QStringLiteral("org.freedesktop.login1");
const QString ScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
// Desktops serve the screen saver's interface on either path.
const std::array<QString, 2> ScreenSaverPaths = {QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                 QStringLiteral("/ScreenSaver")};
// Its question stays open this long for a late answer, which is used or given back. Only
// then, or when the service leaves the bus or comes onto it, is it asked again: a hanging
// service gets one question every five minutes, not one at every change of a channel.
constexpr int QuestionLifetimeMs = 5 * 60 * 1000;
// At program end, the bus confirming it holds the screen saver's UnInhibit.
constexpr int EndFlushMs = 1000;

// logind's lock is a descriptor, given back by closing it; the screen saver's a cookie,
// given back with UnInhibit.
class TDBusSleepInhibitor final : public QObject, public TInhibitorState
{
public:
    ~TDBusSleepInhibitor() override
    {
        Changed = nullptr;
        const bool cookie = FCookie.has_value();
        GiveBack();
        // Sent on the same connection after the UnInhibit, a call to the bus itself is answered
        // only once the bus has taken it: it then reaches the screen saver whenever this
        // process ends, and however slowly the screen saver answers.
        if (cookie) {
            const QDBusMessage ping = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
            QDBusConnection::sessionBus().call(ping, QDBus::Block, EndFlushMs);
        }
    }

    void SetWanted(bool Wanted, const QString &Why) override
    {
        FWhy = Why;
        if (Wanted == FWanted)
            return;
        FWanted = Wanted;
        if (Wanted) {
            // A new need: services that refused the last one are asked again.
            for (TQuestion &question : FQuestions)
                question.Refused = false;
            AskNext();
            return;
        }
        GiveBack();
        SetState(slNotWanted);
    }

private:
    enum TService : std::uint8_t { Login, ScreenSaver };
    // The asking of one service.
    struct TQuestion {
        QDBusPendingCallWatcher *Open = nullptr;
        bool GivenUp = false;
        // Refused while this need lasts: not there, or an error.
        bool Refused = false;
        std::unique_ptr<QDBusServiceWatcher> Arrivals;
    };

    bool Held() const { return FLoginLock.isValid() || FCookie.has_value(); }

    // Asks the first service that may still grant the lock, in order, while none holds it.
    void AskNext()
    {
        if (!FWanted || Held())
            return;
        for (const TService service : {Login, ScreenSaver}) {
            TQuestion &question = FQuestions[service];
            if (question.Refused)
                continue;
            if (question.Open) {
                if (question.GivenUp)
                    continue;
                return SetState(slAsking);
            }
            if (Ask(service))
                return SetState(slAsking);
        }
        SetState(slUnavailable);
    }

    bool Ask(TService Service)
    {
        TQuestion &question = FQuestions[Service];
        QDBusConnection bus = Service == Login ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            question.Refused = true;
            return false;
        }
        const QString &name = Service == Login ? LoginService : ScreenSaverService;
        if (!question.Arrivals) {
            // A service that comes onto the bus (started late, restarted) is asked at once.
            question.Arrivals =
                std::make_unique<QDBusServiceWatcher>(name, bus, QDBusServiceWatcher::WatchForRegistration);
            connect(question.Arrivals.get(), &QDBusServiceWatcher::serviceRegistered, this, [this, Service] {
                FQuestions[Service].Refused = false;
                AskNext();
            });
        }
        QDBusMessage call;
        const QString path = ScreenSaverPaths[FScreenSaverPath];
        if (Service == Login) {
            call = QDBusMessage::createMethodCall(name, QStringLiteral("/org/freedesktop/login1"),
                                                  QStringLiteral("org.freedesktop.login1.Manager"),
                                                  QStringLiteral("Inhibit"));
            call << QStringLiteral("sleep:idle") << AppName << FWhy << QStringLiteral("block");
        } else {
            call = QDBusMessage::createMethodCall(name, path, name, QStringLiteral("Inhibit"));
            call << AppName << FWhy;
        }
        auto *open = new QDBusPendingCallWatcher(bus.asyncCall(call, QuestionLifetimeMs), this);
        question.Open = open;
        question.GivenUp = false;
        connect(open, &QDBusPendingCallWatcher::finished, this,
                [this, Service, path](QDBusPendingCallWatcher *Call) { Answered(Service, path, *Call); });
        QTimer::singleShot(DesktopAnswerWithinMs, open, [this, Service] {
            FQuestions[Service].GivenUp = true;
            AskNext();
        });
        return true;
    }

    void Answered(TService Service, const QString &Path, QDBusPendingCallWatcher &Call)
    {
        Call.deleteLater();
        TQuestion &question = FQuestions[Service];
        question.Open = nullptr;
        question.GivenUp = false;
        if (Call.isError()) {
            const QDBusError::ErrorType error = Call.error().type();
            if (Service == ScreenSaver && FScreenSaverPath + 1 < ScreenSaverPaths.size() &&
                (error == QDBusError::UnknownObject || error == QDBusError::UnknownMethod ||
                 error == QDBusError::UnknownInterface)) {
                ++FScreenSaverPath;
            } else if (error != QDBusError::NoReply && error != QDBusError::Timeout) {
                // A question that timed out or whose service left is asked again.
                question.Refused = true;
            }
            return AskNext();
        }
        if (Service == Login) {
            const QDBusUnixFileDescriptor lock = QDBusPendingReply<QDBusUnixFileDescriptor>(Call).value();
            if (!lock.isValid()) {
                question.Refused = true;
                return AskNext();
            }
            // Not kept, the descriptor closes here, and with it the lock.
            if (FWanted && !Held()) {
                FLoginLock = lock;
                SetState(slHeld);
            }
            return;
        }
        const uint cookie = QDBusPendingReply<uint>(Call).value();
        if (FWanted && !Held()) {
            FCookie = cookie;
            FCookiePath = Path;
            SetState(slHeld);
        } else {
            UnInhibit(cookie, Path);
        }
    }

    void GiveBack()
    {
        // logind drops the lock when the last copy of its descriptor closes.
        FLoginLock = QDBusUnixFileDescriptor();
        if (FCookie)
            UnInhibit(*FCookie, FCookiePath);
        FCookie.reset();
    }

    // Sent, not waited for: a screen saver that hangs holds up nothing.
    static void UnInhibit(uint Cookie, const QString &Path)
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(ScreenSaverService, Path, ScreenSaverService, QStringLiteral("UnInhibit"));
        call << Cookie;
        QDBusConnection::sessionBus().send(call);
    }

    bool FWanted = false;
    QString FWhy;
    std::array<TQuestion, 2> FQuestions;
    std::size_t FScreenSaverPath = 0;
    QDBusUnixFileDescriptor FLoginLock;
    std::optional<uint> FCookie;
    QString FCookiePath;
};

#endif

} // namespace

std::unique_ptr<TSleepInhibitor> MakeSleepInhibitor()
{
#ifdef Q_OS_WIN
    return std::make_unique<TExecutionStateInhibitor>();
#else
    return std::make_unique<TDBusSleepInhibitor>();
#endif
}
