// Opening, replacing and closing the connection, receiving on and off, and the list of
// recently opened ports.
#include "Main.h"

#include "AppModule.h"
#include "display/ChartPages.h"
#include "display/KRVChart.h"
#include "display/StatusPanels.h"
#include "resources/Pictures.h"
#include "resources/Texts.h"
#include "settings/Constant.h"
#include "settings/Registry.h"
#include "settings/SettingsKeys.h"
#include "settings/TextFormat.h"

#include <QMenu>

#include <algorithm>
#include <set>
#include <vector>

namespace {

// The system's reason for a failed open, as a line under the open failure message.
QString OpenFailureReason(const TOpenFailure &Failure, std::uint16_t ComNumber)
{
    switch (Failure.Fault) {
    case ofNotFound:
        if (Failure.Device.isEmpty())
            return FormatText(LoadStr(TTextId::PortNoDeviceReason), {static_cast<long long>(ComNumber)});
        return FormatText(LoadStr(TTextId::PortNotFoundReason), {Failure.Device});
    case ofAccessDenied:
        return FormatText(
            LoadStr(TTextId::PortAccessDeniedReason),
            {Failure.Device, Failure.DeviceGroup.isEmpty() ? QStringLiteral("dialout") : Failure.DeviceGroup});
    case ofBusy:
        return FormatText(LoadStr(TTextId::PortBusyReason), {Failure.Device});
    case ofOther:
        if (!Failure.Detail.isEmpty())
            return FormatText(LoadStr(TTextId::PortOtherReason), {Failure.Device, Failure.Detail});
        return {};
    case ofNone:
        break;
    }
    return {};
}

} // namespace

// Returns IdOk at once when nothing is being received, so a closed link is replaced without a
// question; otherwise it joins the question and its note with two carriage returns, fills in the
// current port number and the title, and returns whatever the user answered.
int TfrmMain::ConfirmReplaceConnection()
{
    if (!Reception->Live())
        return IdOk;
    const QString format =
        LoadStr(TTextId::ReplaceConnectionQuestion) + QStringLiteral("\r\r") + LoadStr(TTextId::ReplaceConnectionNote);
    const QString text = FormatText(format, {static_cast<long long>(Charger->ComNumber), LoadStr(TTextId::AppTitle)});
    return AskOkCancel(this, text, LoadStr(TTextId::AppTitle));
}

void TfrmMain::actFileOpenExecute()
{
    // Anything but IdOk leaves the open link as it is and shows no port dialog.
    if (ConfirmReplaceConnection() != IdOk)
        return;
    OpenFromPortDialog();
    FormShow();
}

// Acts only on a selection of at least three entries whose first is 1 and second is nonzero; the
// third is the port. For example {1, 1, 5} opens port 5, while {1, 0, 5} or {2, 1, 5} does
// nothing.
void TfrmMain::OpenFromPortSelection(const std::vector<std::uint16_t> &Selection)
{
    if (Selection.size() < 3 || Selection[0] != 1 || Selection[1] == 0)
        return;
    const std::uint16_t port = Selection[2];
    // Reconnecting stops before the close, so the close handler sees no pending reopening and ends
    // the session instead of keeping it for the adapter.
    StopReconnecting();
    Charger->Close();
    // The open event builds the series anew; a failed attempt keeps the recording shown.
    Charger->ComNumber = port;
    Charger->Open();
    // Runs whether or not the open succeeded, so a port that failed still moves to the top of the
    // list.
    PromoteRecentPort(port);
}

void TfrmMain::ReopenRecentPort(QAction *Sender)
{
    // A null sender gives 0, which the range test rejects.
    const int port = Sender ? Sender->data().toInt() : 0;
    // The action must still be in the reopen menu, since a cleared list deletes its items.
    if (port < 1 || port > 65535 || !mnuReopen->actions().contains(Sender))
        return;
    if (ConfirmReplaceConnection() != IdOk)
        return;
    ReopenPort(static_cast<std::uint16_t>(port));
}

void TfrmMain::ReopenPort(std::uint16_t Port)
{
    StopReconnecting();
    Charger->Close();
    // Unlike a pick from the port selection, a reopen also resets the link before the port
    // changes.
    Charger->ResetLink();
    Charger->ComNumber = Port;
    Charger->Open();
    PromoteRecentPort(Port);
    FormShow();
}

QList<QAction *> TfrmMain::RecentPortItems() const
{
    // Fewer than two actions give an empty list rather than a negative count.
    QList<QAction *> items = mnuReopen->actions();
    // The separator and the clear command always close the list.
    return items.mid(0, std::max<qsizetype>(0, items.size() - 2));
}

void TfrmMain::PromoteRecentPort(std::uint16_t Port)
{
    const QList<QAction *> items = RecentPortItems();
    // A port already on top leaves both the menu and the stored list untouched.
    if (!items.isEmpty() && items.front()->data().toInt() == Port)
        return;
    const auto found =
        std::find_if(items.begin(), items.end(), [Port](const QAction *Item) { return Item->data().toInt() == Port; });
    if (found != items.end()) {
        mnuReopen->removeAction(*found);
        // After the removal, the first remaining action is the one to insert before. In a list 3,
        // 5, 7, promoting 7 gives 7, 3, 5.
        mnuReopen->insertAction(mnuReopen->actions().value(0), *found);
    } else {
        AddRecentPortItem(Port);
    }
    // Stored at once, so that a crash or a power cut does not forget the port just opened.
    SaveRecentPorts();
}

void TfrmMain::AddRecentPortItem(std::uint16_t Port)
{
    // The menu owns the item, and the item's data holds the port number that the reopen command
    // reads back.
    auto *item = new QAction(FormatText(LoadStr(TTextId::PortName), {static_cast<long long>(Port)}), mnuReopen);
    item->setData(int(Port));
    // The item is captured, not its port, so ReopenRecentPort can check the item is still in the
    // menu.
    connect(item, &QAction::triggered, this, [this, item] { ReopenRecentPort(item); });
    // New items always go to the top of the list.
    mnuReopen->insertAction(mnuReopen->actions().value(0), item);
}

void TfrmMain::LoadRecentPorts()
{
    TRegistry registry;
    // A missing key leaves the menu as it is.
    if (!registry.OpenKeyReadOnly(SettingsKeys::OpenedList))
        return;
    QStringList names = registry.GetValueNames();
    // Decimal names in numeric order; names that are no numbers go last.
    std::stable_sort(names.begin(), names.end(), [](const QString &A, const QString &B) {
        bool okA = false;
        bool okB = false;
        const qlonglong a = A.toLongLong(&okA);
        const qlonglong b = B.toLongLong(&okB);
        // A number sorts before a non-number. Two non-numbers compare equal, so the stable sort
        // keeps their order. The names "10", "x" and "2" become "2", "10", "x".
        if (okA != okB)
            return okA;
        return okA && a < b;
    });
    // The list never holds a port twice: the first, topmost entry of a port wins.
    std::vector<std::uint16_t> ports;
    std::set<std::uint16_t> listed;
    for (const QString &name : names) {
        const std::optional<qint32> port = registry.ReadInteger(name);
        // Values that cannot be read, or that fall outside 1 to 65535, are skipped.
        if (port && *port >= 1 && *port <= 65535 && listed.insert(static_cast<std::uint16_t>(*port)).second)
            ports.push_back(static_cast<std::uint16_t>(*port));
    }
    // Each added item goes to the top, so the ports are added from last to first to leave the
    // first name topmost.
    for (auto port = ports.crbegin(); port != ports.crend(); ++port)
        AddRecentPortItem(*port);
}

void TfrmMain::SaveRecentPorts()
{
    TRegistry registry;
    if (!registry.OpenKey(SettingsKeys::OpenedList, true))
        return;
    const QList<QAction *> items = RecentPortItems();
    // Names that are written again below keep their place, so an unchanged list leaves the
    // file as it is.
    for (const QString &name : registry.GetValueNames()) {
        bool number = false;
        const qlonglong position = name.toLongLong(&number);
        // Only the plain decimal names 0 to count−1 survive. With three items, "0" to "2" are kept
        // and rewritten, while "3", "01" and "x" are deleted.
        if (!number || position < 0 || position >= items.size() || name != QString::number(position))
            registry.DeleteValue(name);
    }
    for (qsizetype i = 0; i < items.size(); ++i)
        registry.WriteInteger(QString::number(i), items[i]->data().toInt());
}

void TfrmMain::actFileClearReopenListExecute()
{
    {
        TRegistry registry;
        // The writable open creates the key, so it is tried only after the read-only open shows
        // the key exists.
        if (registry.OpenKeyReadOnly(SettingsKeys::OpenedList) && registry.OpenKey(SettingsKeys::OpenedList, true))
            for (const QString &name : registry.GetValueNames())
                registry.DeleteValue(name);
    }
    const QList<QAction *> items = RecentPortItems();
    // Only the port items go; the separator and the clear command stay, as RecentPortItems
    // expects.
    for (auto item = items.crbegin(); item != items.crend(); ++item) {
        mnuReopen->removeAction(*item);
        delete *item;
    }
}

void TfrmMain::actFileCloseExecute()
{
    // Reconnecting stops even when nothing is live. A cancelled question keeps the link open.
    StopReconnecting();
    if (Reception->Live()) {
        const QString text =
            FormatText(LoadStr(TTextId::ClosePortQuestion), {static_cast<long long>(Charger->ComNumber)});
        if (AskOkCancel(this, text, LoadStr(TTextId::AppTitle)) == IdOk)
            Charger->Close();
    }
    FormShow();
}

void TfrmMain::actFileEnabledExecute(QAction *Sender)
{
    if (!Sender)
        return;
    // A data value of 1 switches receiving on; any other value switches it off.
    const bool on = Sender->data().toInt() == 1;
    Charger->SetEnabled(on);
    UpdatePortStatePanel(Charger->LinkState(), on);
    StatusBarPanels->Panels[1]->SetImage(IconList, inDataDecoded);
}

void TfrmMain::ChargerFailure(TKRVCharger *Sender)
{
    // A reopening after an unplug keeps waiting instead.
    if (Reception->Mode() == rmAwaitingAdapter)
        return;
    QString text = FormatText(LoadStr(TTextId::PortOpenFailed), {static_cast<long long>(Sender->ComNumber)});
    // An empty reason leaves the message at its first line.
    const QString reason = OpenFailureReason(Sender->OpenFailure(), Sender->ComNumber);
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    ShowError(this, text, LoadStr(TTextId::AppTitle));
    // The panel shows the port closed after the failure.
    UpdatePortStatePanel(Sender->LinkState(), false);
}

// The panel keeps the port shown as open after a timeout.
void TfrmMain::ChargerTimeOut(TKRVCharger *Sender) { UpdatePortStatePanel(Sender->LinkState(), true); }
