// How long the window's thread stalls while the desktop's D-Bus services misbehave: the real
// main window on private buses whose services hang (never answer), answer late, or leave. A
// 5 ms timer on the window's thread records the largest gap between its ticks while each
// fault happens; channels start and stop charging all the while, one step every 250 ms.
//   dbus_stalls            (offscreen unless QT_QPA_PLATFORM says otherwise)
#include "shell/AppModule.h"
#include "shell/ChargeNotices.h"
#include "tests/shell/MainFixture.h"
#include "tests/support/DesktopServices.h"
#include "tests/support/PrivateBus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <QSemaphore>

#include <functional>

namespace {

// The tray's host as a StatusNotifier desktop offers it, hanging when its thread is stopped.
class TTrayWatcher : public TFakeService
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ HostRegistered)
public:
    bool HostRegistered() const { return true; }
public slots:
    void RegisterStatusNotifierItem(const QString &) {}
};

// The largest gap between the ticks of a timer on this thread since the meter started.
class TStallMeter
{
public:
    TStallMeter()
    {
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] { Tick(); });
        FTimer.start();
        FClock.start();
    }
    // Counts the time up to now, also when the timer could not tick.
    qint64 Longest()
    {
        Tick();
        return FLongest;
    }
    // The gaps over 50 ms: how many, and their sum.
    int Stalls() const { return FStalls; }
    qint64 Stalled() const { return FStalled; }

private:
    void Tick()
    {
        const qint64 now = FClock.elapsed();
        FLongest = std::max(FLongest, now - FLast);
        if (now - FLast > 50) {
            ++FStalls;
            FStalled += now - FLast;
        }
        FLast = now;
    }
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLast = 0;
    qint64 FLongest = 0;
    int FStalls = 0;
    qint64 FStalled = 0;
};

struct TStall {
    qint64 Longest = 0;
    int Stalls = 0;
    qint64 Stalled = 0;
};

constexpr int StepMs = 250;

// Channel c charges from step 8 + 8c for 12 steps, over and over every 56 steps: eight
// changes of state per round, the lock wanted from step 8 to step 44.
std::uint16_t CurrentAt(int Step, int Channel)
{
    const int k = Step % 56;
    return k >= 8 + 8 * Channel && k < 20 + 8 * Channel ? 900 : 0;
}

// Runs Steps steps on a fresh window, calling Each before every step; the longest stall.
TStall RunCharging(int Steps, const std::function<void(int, TMainFixture &)> &Each = {})
{
    TMainFixture f;
    f.OpenIn(fmSingle);
    TStallMeter meter;
    QEventLoop loop;
    int step = 0;
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, &loop, [&] {
        if (step == Steps)
            return loop.quit();
        if (Each)
            Each(step, f);
        for (int channel = 0; channel < ChannelCount; ++channel)
            f.Feed(MakeFrame(channel, 1400, CurrentAt(step, channel), std::uint16_t(step / 4), 1000));
        ++step;
    });
    steps.start(StepMs);
    loop.exec();
    const qint64 longest = meter.Longest();
    return {longest, meter.Stalls(), meter.Stalled()};
}

// The stall of the window's thread while the window goes away holding a lock.
TStall RunEnd(const std::function<void()> &BeforeEnd)
{
    auto f = std::make_unique<TMainFixture>();
    f->OpenIn(fmSingle);
    for (int i = 0; i < 3; ++i)
        f->FeedStep(1400, 900);
    QTest::qWait(200);
    BeforeEnd();
    QElapsedTimer clock;
    clock.start();
    f.reset();
    return {clock.elapsed(), clock.elapsed() > 50 ? 1 : 0, clock.elapsed()};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    QTextStream out(stdout);
    InitializeModules();

    TPrivateBus session(TPrivateBus::Session);
    TPrivateBus system(TPrivateBus::System);
    if (!session.IsValid() || !system.IsValid()) {
        out << "no dbus-daemon" << Qt::endl;
        return 2;
    }
    TScreenSaverService screenSaver;
    TLoginService login;
    TNotificationService notifications;
    TServiceHost saverHost(session.Address(), QStringLiteral("org.freedesktop.ScreenSaver"),
                           QStringLiteral("/org/freedesktop/ScreenSaver"), screenSaver);
    TServiceHost loginHost(system.Address(), QStringLiteral("org.freedesktop.login1"),
                           QStringLiteral("/org/freedesktop/login1"), login);
    TServiceHost notifyHost(session.Address(), QStringLiteral("org.freedesktop.Notifications"),
                            QStringLiteral("/org/freedesktop/Notifications"), notifications);
    const auto report = [&](const char *Fault, TStall Stall) {
        out << Fault << ": longest stall " << Stall.Longest << " ms; " << Stall.Stalls << " over 50 ms, "
            << Stall.Stalled << " ms in all; calls to logind " << login.Log.Take().size() << ", screen saver "
            << screenSaver.Log.Take().size() << ", notifications " << notifications.Log.Take().size() << Qt::endl;
    };

    // Qt asks the tray's host whether it is there when the first tray icon is made, once a
    // process: first of all.
    report("tray host never answers, window created", [&] {
        TTrayWatcher watcher;
        TServiceHost watcherHost(session.Address(), QStringLiteral("org.kde.StatusNotifierWatcher"),
                                 QStringLiteral("/StatusNotifierWatcher"), watcher);
        watcherHost.Join();
        QSemaphore stopped;
        QMetaObject::invokeMethod(&watcher, [&stopped] { stopped.acquire(); });
        QElapsedTimer clock;
        clock.start();
        {
            TMainFixture f;
        }
        const qint64 elapsed = clock.elapsed();
        stopped.release();
        return TStall{elapsed, elapsed > 50 ? 1 : 0, elapsed};
    }());
    report("window created again, tray host already known", [] {
        QElapsedTimer clock;
        clock.start();
        TMainFixture f;
        return TStall{clock.elapsed(), clock.elapsed() > 50 ? 1 : 0, clock.elapsed()};
    }());

    report("no fault (screen saver answers)", [&] {
        saverHost.Join();
        return RunCharging(56);
    }());
    saverHost.Leave();

    report("logind never answers, no screen saver", [&] {
        login.Holding = true;
        loginHost.Join();
        return RunCharging(56);
    }());
    loginHost.Leave();
    login.Holding = false;

    report("screen saver never answers, no logind", [&] {
        screenSaver.Holding = true;
        saverHost.Join();
        return RunCharging(56);
    }());
    saverHost.Leave();
    screenSaver.Holding = false;

    report("logind and screen saver answer after 30 s", [&] {
        login.Holding = screenSaver.Holding = true;
        loginHost.Join();
        saverHost.Join();
        return RunCharging(160, [&](int Step, TMainFixture &) {
            if (Step == 30'000 / StepMs) {
                login.Holding = screenSaver.Holding = false;
                login.AnswerHeld();
                screenSaver.AnswerHeld();
            }
        });
    }());
    loginHost.Leave();

    report("screen saver's UnInhibit never answers", [&] {
        return RunCharging(56, [&](int Step, TMainFixture &) {
            if (Step == 12)
                screenSaver.Holding = true;
        });
    }());
    screenSaver.Holding = false;
    report("window closed holding a lock, UnInhibit never answers", RunEnd([&] { screenSaver.Holding = true; }));
    screenSaver.Holding = false;
    saverHost.Leave();

    report("notification service never answers", [&] {
        notifications.Holding = true;
        notifyHost.Join();
        std::int64_t now = 0;
        return RunCharging(56, [&](int Step, TMainFixture &F) {
            if (Step == 0)
                F.Form->ChargeNotices->Clock = [&now] { return now; };
            now = Step * 10'000LL;
        });
    }());
    notifyHost.Leave();

    return 0;
}

#include "dbus_stalls.moc"
