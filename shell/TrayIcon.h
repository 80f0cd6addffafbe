#pragma once
// The main window's icon in the desktop's notification area, made when it is first needed.
// Qt asks the session bus's StatusNotifier watcher whether a tray host is there, synchronously
// and with D-Bus's 25 s time-out, when the first tray icon of the process is made or the tray
// first looked for: a watcher that hangs would freeze the window for that long. So each use
// first asks the watcher without waiting, and Qt asks only once the watcher has answered; a
// watcher that has not answered within 2 s counts as no tray for that use, and is asked again
// at a later use once its question has ended. Once Qt has asked, each use hears at once.
#include <QIcon>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QMenu;
class QSystemTrayIcon;

class TTrayIcon : public QObject
{
    Q_OBJECT
public:
    TTrayIcon(QMenu *Menu, QObject *Parent);
    ~TTrayIcon() override;

    // Then hears whether the desktop has a notification area, once that is known without
    // waiting: at once, or when the watcher answers or is given up. Then runs with this object
    // as its context.
    void WhenKnown(std::function<void(bool Available)> Then);

    // Show only after WhenKnown said there is a notification area.
    void Show();
    void Hide();
    bool IsVisible() const;
    // Where the icon is on the screen; empty while it is not shown.
    QRect Geometry() const;
    void SetIcon(const QIcon &Icon);
    void SetToolTip(const QString &Text);
    QString ToolTip() const { return FToolTip; }
    void ShowMessage(const QString &Title, const QString &Text, int Milliseconds);

signals:
    // The user asked for the window: a double click on an XEmbed icon, or the host's
    // activation of a StatusNotifierItem.
    void Activated();
    void MessageClicked();

private:
    enum class TAsking : std::uint8_t { None, Open, GivenUp };
    void Settle(bool Answered, TAsking After);
    QSystemTrayIcon &Made();

    QMenu *FMenu = nullptr;
    QSystemTrayIcon *FIcon = nullptr;
    QIcon FImage;
    QString FToolTip;
    TAsking FAsking = TAsking::None;
    // Numbers the questions, so that an old one's answer or time-out is known as such.
    unsigned FQuestion = 0;
    std::vector<std::function<void(bool)>> FWaiting;
};
