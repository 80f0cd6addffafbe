#include "TrayIcon.h"

#include "DesktopBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");
// Qt asks the watcher once a process, and has asked once a question was answered: from then on
// its own answer comes without waiting.
bool QtHasAsked = false;
// Qt shows a StatusNotifierItem when the watcher it asked had a host, the icon of XEmbed
// otherwise. Such a host sends Activate for a click and never a double click.
bool QtShowsAnItem = false;

bool HostRegistered(const QDBusMessage &Answer)
{
    return Answer.type() == QDBusMessage::ReplyMessage &&
           Answer.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

// The errors that mean the watcher did not answer at all; any other error is its answer (a
// missing watcher is the bus's answer).
bool Unanswered(const QDBusError &Error)
{
    switch (Error.type()) {
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
    case QDBusError::Disconnected:
        return true;
    default:
        return false;
    }
}

} // namespace

TTrayIcon::TTrayIcon(QMenu *Menu, QObject *Parent) : QObject(Parent), FMenu(Menu) {}

TTrayIcon::~TTrayIcon() = default;

void TTrayIcon::WhenKnown(std::function<void(bool Available)> Then)
{
    if (QtHasAsked)
        return Then(QSystemTrayIcon::isSystemTrayAvailable());
    if (FAsking == TAsking::GivenUp)
        return Then(false);
    FWaiting.push_back(std::move(Then));
    if (FAsking == TAsking::Open)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus Qt has no watcher to ask either.
    if (!bus.isConnected())
        return Settle(true, TAsking::None);
    // What Qt will ask; a watcher that answers this answers Qt in a moment too.
    QDBusMessage call = QDBusMessage::createMethodCall(
        WatcherService, WatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << WatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    FAsking = TAsking::Open;
    const unsigned question = ++FQuestion;
    auto *pending = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, question](QDBusPendingCallWatcher *Call) {
        Call->deleteLater();
        if (question != FQuestion)
            return;
        if (FAsking == TAsking::GivenUp) {
            FAsking = TAsking::None;
            return;
        }
        if (!QtHasAsked)
            QtShowsAnItem = HostRegistered(Call->reply());
        Settle(!Call->isError() || !Unanswered(Call->error()), TAsking::None);
    });
    QTimer::singleShot(DesktopAnswerWithinMs, this, [this, question] {
        if (question != FQuestion || FAsking != TAsking::Open)
            return;
        // Until its question ends, the watcher is taken for hanging.
        Settle(false, TAsking::GivenUp);
    });
}

void TTrayIcon::Settle(bool Answered, TAsking After)
{
    FAsking = After;
    QtHasAsked = QtHasAsked || Answered;
    const bool available = Answered && QSystemTrayIcon::isSystemTrayAvailable();
    const std::vector<std::function<void(bool)>> waiting = std::exchange(FWaiting, {});
    for (const auto &then : waiting)
        then(available);
}

QSystemTrayIcon &TTrayIcon::Made()
{
    if (FIcon)
        return *FIcon;
    FIcon = new QSystemTrayIcon(this);
    FIcon->setContextMenu(FMenu);
    FIcon->setIcon(FImage);
    FIcon->setToolTip(FToolTip);
    connect(FIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason Reason) {
        // Qt gives a host's Activate as Trigger, the reason an XEmbed icon gives a single click.
        if (Reason == QSystemTrayIcon::DoubleClick || (Reason == QSystemTrayIcon::Trigger && QtShowsAnItem))
            emit Activated();
    });
    connect(FIcon, &QSystemTrayIcon::messageClicked, this, &TTrayIcon::MessageClicked);
    return *FIcon;
}

void TTrayIcon::Show() { Made().show(); }

void TTrayIcon::Hide()
{
    if (FIcon)
        FIcon->hide();
}

bool TTrayIcon::IsVisible() const { return FIcon && FIcon->isVisible(); }

QRect TTrayIcon::Geometry() const { return FIcon ? FIcon->geometry() : QRect(); }

void TTrayIcon::SetIcon(const QIcon &Icon)
{
    FImage = Icon;
    if (FIcon)
        FIcon->setIcon(Icon);
}

void TTrayIcon::SetToolTip(const QString &Text)
{
    FToolTip = Text;
    if (FIcon)
        FIcon->setToolTip(Text);
}

void TTrayIcon::ShowMessage(const QString &Title, const QString &Text, int Milliseconds)
{
    Made().showMessage(Title, Text, QSystemTrayIcon::Information, Milliseconds);
}
