#pragma once
// Shows a charge notice wherever the user will meet it. The window asks for attention and its
// notice bar keeps the notice until dismissed, so that a user coming back finds it whatever the
// desktop did. The desktop shows it too: through the freedesktop notification service on the
// session bus; where none answers in time, as the tray icon's message, the icon shown for it
// where the tray option keeps it hidden.
#include "ChargeNotices.h"

#include <QObject>
#include <QTimer>

class QWidget;
class TNoticeBar;
class TTrayIcon;

// nrWindow: the notice bar alone, where the desktop has neither service nor tray.
enum class TNoticeRoute : std::uint8_t { nrNone, nrBus, nrTray, nrWindow };
using enum TNoticeRoute;

class TDesktopNotifier : public QObject, public TNoticeSink
{
    Q_OBJECT
public:
    TDesktopNotifier(QWidget &Window, TNoticeBar &Bar, TTrayIcon &Tray);

    void ShowNotice(const TChargeNotice &Notice) override;

    // The way the last notice went on the desktop, once it is known.
    TNoticeRoute LastRoute() const { return FLastRoute; }
    // The notice bar's key of a channel's notice: a channel's next notice replaces it.
    static QString NoticeKey(int ChannelIndex);

signals:
    void NoticeShown(TNoticeRoute Route);

private:
    // Where the notification service failed or did not answer in time.
    void ShowBesideTheBus(const TChargeNotice &Notice);
    void Shown(TNoticeRoute Route);
    void HideTrayIconAgain();

    QWidget &FWindow;
    TNoticeBar &FBar;
    TTrayIcon &FTray;
    TNoticeRoute FLastRoute = nrNone;
    // A Notify went unanswered past its time: until the service answers, notices go beside it.
    bool FServiceGivenUp = false;
    // The tray icon was shown for a message, not by the tray option.
    bool FIconForMessage = false;
    QTimer FMessageEnd;
};
