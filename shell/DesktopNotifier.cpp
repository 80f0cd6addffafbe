/*
 * Shows each charge notice in the window first, by an alert and a notice bar entry keyed by
 * channel, and then on the desktop. The desktop copy goes as an asynchronous Notify call to the
 * freedesktop notification service, while a timer races its answer. With no bus, a service already
 * given up, an error, or no answer within DesktopAnswerWithinMs, the notice goes to the tray
 * icon's message instead, or to the window alone where no tray is available. FServiceGivenUp
 * carries over between notices until some answer arrives. Shown records each route and emits
 * NoticeShown.
 */
#include "DesktopNotifier.h"

#include "DesktopBus.h"
#include "NoticeBar.h"
#include "TrayIcon.h"
#include "resources/Texts.h"
#include "settings/TextFormat.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>
#include <QWidget>

#include <memory>

namespace {
constexpr int NoticeExpiry = -1; // the server's default
// How long the tray message shows; an icon shown for it goes with it.
constexpr int MessageShowMs = 10000;
} // namespace

TDesktopNotifier::TDesktopNotifier(QWidget &Window, TNoticeBar &Bar, TTrayIcon &Tray)
    : QObject(&Window), FWindow(Window), FBar(Bar), FTray(Tray)
{
    FMessageEnd.setSingleShot(true);
    // The timer hides an icon shown only for a message after MessageShowMs; a click on the message
    // hides it sooner.
    connect(&FMessageEnd, &QTimer::timeout, this, [this] { HideTrayIconAgain(); });
    connect(&FTray, &TTrayIcon::MessageClicked, this, [this] { HideTrayIconAgain(); });
}

QString TDesktopNotifier::NoticeKey(int ChannelIndex) { return QStringLiteral("charge-done-%1").arg(ChannelIndex); }

void TDesktopNotifier::ShowNotice(const TChargeNotice &Notice)
{
    QApplication::alert(&FWindow);
    FBar.ShowNotice(NoticeKey(Notice.ChannelIndex),
                    FormatText(LoadStr(TTextId::ChargeDoneNotice), {Notice.Summary, Notice.Body}));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || FServiceGivenUp)
        return ShowBesideTheBus(Notice);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Notify's arguments in order: application name, replaces id 0 (a new notice), no icon,
    // summary, body, no actions, no hints, expiry.
    call << QStringLiteral("Korvane") << 0u << QString() << Notice.Summary << Notice.Body << QStringList()
         << QVariantMap() << NoticeExpiry;
    auto *open = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    // Set once the notice went beside the bus: a late answer then changes nothing.
    auto besides = std::make_shared<bool>(false);
    connect(open, &QDBusPendingCallWatcher::finished, this, [this, Notice, besides](QDBusPendingCallWatcher *Call) {
        Call->deleteLater();
        // Any answer, an error or a late one, shows the service is there again, so the next notice
        // tries the bus first.
        FServiceGivenUp = false;
        if (*besides)
            return;
        if (Call->isError())
            return ShowBesideTheBus(Notice);
        Shown(nrBus);
    });
    // The watcher is the timer's context: once it is deleted after its answer, this callback no
    // longer runs.
    QTimer::singleShot(DesktopAnswerWithinMs, open, [this, Notice, besides, open] {
        if (open->isFinished())
            return;
        FServiceGivenUp = true;
        *besides = true;
        ShowBesideTheBus(Notice);
    });
}

void TDesktopNotifier::ShowBesideTheBus(const TChargeNotice &Notice)
{
    // The tray's availability may not be known yet, so the route is chosen only once WhenKnown
    // reports it.
    FTray.WhenKnown([this, Notice](bool Available) {
        if (!Available)
            return Shown(nrWindow);
        if (!FTray.IsVisible()) {
            FTray.SetToolTip(FWindow.windowTitle());
            FTray.Show();
            FIconForMessage = true;
        }
        FTray.ShowMessage(Notice.Summary, Notice.Body, MessageShowMs);
        // An icon still up from an earlier message restarts its timer, so it stays for the new
        // message's full time.
        if (FIconForMessage)
            FMessageEnd.start(MessageShowMs);
        Shown(nrTray);
    });
}

void TDesktopNotifier::Shown(TNoticeRoute Route)
{
    FLastRoute = Route;
    emit NoticeShown(Route);
}

void TDesktopNotifier::HideTrayIconAgain()
{
    FMessageEnd.stop();
    if (!FIconForMessage)
        return;
    FIconForMessage = false;
    // A window hidden in the tray meanwhile needs the icon to come back.
    if (FWindow.isVisible())
        FTray.Hide();
}
