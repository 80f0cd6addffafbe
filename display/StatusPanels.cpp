/*
 * Builds the status bar's five panels and keeps them in step with the charger. Each TStatusPanel
 * is a 16×16 icon beside a fixed-size label. It collects changes and shows them at most
 * ShowsPerSecond times a second through a single-shot timer. TStatusPanels enables the first four
 * panels by link state and fills the counts. It chooses the port panel's image and tooltip from
 * several inputs: the link state, whether the port is open, the frame mode, the sleep lock, the
 * adapter wait and any alert failure. Each Set… call stores its state and redraws from everything
 * stored, so these calls may come in any order.
 */
#include "StatusPanels.h"

#include "AccessibleNames.h"
#include "Pacing.h"

#include "resources/Pictures.h"
#include "resources/Texts.h"
#include "settings/TextFormat.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>

#include <algorithm>

TStatusPanel::TStatusPanel(int Width, QWidget *Parent) : QWidget(Parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(4);
    FIcon = new QLabel(this);
    FIcon->setFixedSize(16, 16);
    FText = new QLabel(this);
    // Of a fixed size, so that a count changing with every frame repaints the label alone and
    // lays out neither the panel nor the status bar.
    FText->setFixedSize(std::max(0, Width - 24), FText->fontMetrics().height());
    layout->addWidget(FIcon);
    layout->addWidget(FText, 1);
    setFixedWidth(Width);
    FShowTimer.setSingleShot(true);
    FShowTimer.setTimerType(Qt::PreciseTimer);
    connect(&FShowTimer, &QTimer::timeout, this, [this] { ShowNow(); });
}

void TStatusPanel::SetImage(const QList<QIcon> &Icons, int Index)
{
    // The same index returns at once, so a call on every frame costs nothing.
    if (Index == FImage)
        return;
    FImage = Index;
    // An index outside Icons gives an empty pixmap, which clears the icon.
    FPixmap = Index >= 0 && Index < Icons.size() ? Icons[Index].pixmap(16, 16) : QPixmap();
    FImageDue = true;
    Schedule();
}

void TStatusPanel::SetCaption(const QString &Caption)
{
    if (FCaption == Caption)
        return;
    FCaption = Caption;
    FCaptionDue = true;
    Schedule();
}

void TStatusPanel::Schedule()
{
    // While a show is pending, a new change only updates the due value, and the pending show picks
    // it up.
    if (FShowTimer.isActive())
        return;
    // The pacing interval is 1000 / 10 = 100 ms since FLastShown. A positive wait defers the show
    // to the timer, and anything else shows at once.
    const qint64 wait = PacedWait(FLastShown, 1000 / ShowsPerSecond);
    if (wait > 0)
        FShowTimer.start(int(wait));
    else
        ShowNow();
}

void TStatusPanel::ShowNow()
{
    // ShowNow can also be called directly, so the timer is stopped to avoid a second show. Pacing
    // then counts from this moment.
    FShowTimer.stop();
    FLastShown.start();
    if (FImageDue)
        FIcon->setPixmap(FPixmap);
    if (FCaptionDue)
        FText->setText(FCaption);
    FImageDue = FCaptionDue = false;
}

void TStatusPanel::SetImageName(const QString &Name) { FIcon->setAccessibleName(Name); }

void TStatusPanel::SetCaptionName(const QString &Name) { SetAccessibleNameIfChanged(FText, Name); }

void TStatusPanel::ShowParts(bool Image, bool Text)
{
    FIcon->setVisible(Image);
    FText->setVisible(Text);
}

TStatusPanels::TStatusPanels(QStatusBar *Bar, TKRVCharger &Charger) : FCharger(Charger)
{
    // The fifth panel gets stretch 1 and fills what the other four leave.
    constexpr int Widths[5] = {23, 23, 80, 80, 23};
    for (int i = 0; i < 5; ++i) {
        Panels[static_cast<std::size_t>(i)] = new TStatusPanel(Widths[i], Bar);
        Bar->addWidget(Panels[static_cast<std::size_t>(i)], i == 4 ? 1 : 0);
    }
    // The last panel takes the remaining width.
    Panels[4]->setMinimumWidth(23);
    Panels[4]->setMaximumWidth(QWIDGETSIZE_MAX);
    // The port and data panels show only an image, and the last panel shows nothing.
    Panels[0]->ShowParts(true, false);
    Panels[1]->ShowParts(true, false);
    Panels[4]->ShowParts(false, false);
    // The first four panels stay disabled until a live link enables them.
    for (int i = 0; i < 4; ++i)
        Panels[static_cast<std::size_t>(i)]->setEnabled(false);
    Panels[2]->SetCaption(QStringLiteral("0"));
    Panels[3]->SetCaption(QStringLiteral("0"));
}

void TStatusPanels::ApplyTexts()
{
    const TTextId hints[4] = {TTextId::PortStatePanelHint, TTextId::DataStatePanelHint,
                              TTextId::TotalFrameCountPanelHint, TTextId::LostFrameCountPanelHint};
    const int images[4] = {inPortState, inDataDecoded, inTotalFrames, inLostFrames};
    for (int i = 0; i < 4; ++i) {
        TStatusPanel *panel = Panels[static_cast<std::size_t>(i)];
        panel->setToolTip(LoadStr(hints[i]));
        panel->setAccessibleName(LoadStr(hints[i]));
        panel->SetImageName(LoadStr(hints[i]));
        // Setting the tooltip above replaced the port panel's full hint with its plain name, so
        // the hint is rebuilt after the loop.
        panel->SetImage(Icons, images[i]);
    }
    ShowPortStateHint(FCharger.LinkState(), FCharger.Port().Open());
}

// Image choice: an open port in time-out shows no-data, and an open port otherwise shows the
// port-state image. A closed port shows failed unless the state is lsClosed. Waiting for a lost
// adapter with the port closed overrides all of this and keeps the panel enabled even though the
// link is not live.
void TStatusPanels::UpdatePortStatePanel(TLinkState State, bool Opened)
{
    const bool live = IsLive(State);
    for (int i = 0; i < 4; ++i)
        Panels[static_cast<std::size_t>(i)]->setEnabled(live);
    ShowPortStateHint(State, Opened);
    if (FWaitingForAdapter && !Opened) {
        Panels[0]->setEnabled(true);
        Panels[0]->SetImage(Icons, inPortNoData);
        return;
    }
    // While the frame timing is unknown the check events own the image, but for a time-out:
    // a port on which nothing sends must show it.
    if (FCharger.FrameMode() == fmUnknown && !(Opened && State == lsTimeOut))
        return;
    int image;
    if (Opened)
        image = State == lsTimeOut ? inPortNoData : inPortState;
    else
        image = State != lsClosed ? inPortFailed : inPortState;
    Panels[0]->SetImage(Icons, image);
}

void TStatusPanels::UpdateTotalFrameCount() { Panels[2]->SetCaption(QString::number(FCharger.PacketCount())); }

void TStatusPanels::UpdateLostFrameCount() { Panels[3]->SetCaption(QString::number(FCharger.LostCount())); }

// Incoming data lights the data panel whatever the link state says.
void TStatusPanels::ChargerDataAvail()
{
    Panels[1]->SetImage(Icons, inDataWaiting);
    Panels[1]->setEnabled(true);
}

void TStatusPanels::ChargerPicket() { Panels[1]->SetImage(Icons, inDataDecoded); }

void TStatusPanels::ChargerBeforeCheck()
{
    Panels[0]->SetImage(Icons, inPortChecking);
    // The hint is drawn as for an open link, which reads "checking" while the frame mode is still
    // unknown.
    ShowPortStateHint(lsOpen, true);
}

void TStatusPanels::ChargerAfterCheck()
{
    Panels[0]->SetImage(Icons, inPortState);
    ShowPortStateHint(FCharger.LinkState(), true);
}

void TStatusPanels::ShowPortStateHint(TLinkState State, bool Opened)
{
    // The first matching case wins, in this order: adapter wait while closed, then failure, then
    // time-out while open, then open. Anything else reads as closed.
    TTextId hint = TTextId::PortStateClosed;
    if (FWaitingForAdapter && !Opened)
        hint = TTextId::PortStateReconnecting;
    else if (State == lsFailure)
        hint = TTextId::PortStateFailed;
    else if (Opened && State == lsTimeOut)
        hint = TTextId::PortStateNoData;
    else if (Opened && State == lsOpen)
        hint = FCharger.FrameMode() == fmUnknown ? TTextId::PortStateChecking : TTextId::PortStateReceiving;
    QString text =
        FormatText(LoadStr(TTextId::LabelValueFormat), {LoadStr(TTextId::PortStatePanelHint), LoadStr(hint)});
    // The keep-awake clause is added only while the port is open. The alert failure goes on its
    // own line.
    if (Opened && FSleepLock == slHeld)
        text += LoadStr(TTextId::ClauseSeparator) + LoadStr(TTextId::PortKeepingAwake);
    else if (Opened && FSleepLock == slUnavailable)
        text += LoadStr(TTextId::ClauseSeparator) + LoadStr(TTextId::PortNotKeptAwake);
    if (!FAlertFailure.isEmpty())
        text += QLatin1Char('\n') + FormatText(LoadStr(TTextId::PortAlertFailing), {FAlertFailure});
    Panels[0]->setToolTip(text);
}

void TStatusPanels::SetSleepLock(TSleepLock Lock)
{
    FSleepLock = Lock;
    ShowPortStateHint(FCharger.LinkState(), FCharger.Port().Open());
}

void TStatusPanels::SetWaitingForAdapter(bool Waiting)
{
    // The adapter wait changes the image as well as the hint, so the whole port panel is redrawn
    // here. The other setters redraw only the hint.
    FWaitingForAdapter = Waiting;
    UpdatePortStatePanel(FCharger.LinkState(), FCharger.Port().Open());
}

void TStatusPanels::SetAlertFailure(const QString &Text)
{
    FAlertFailure = Text;
    ShowPortStateHint(FCharger.LinkState(), FCharger.Port().Open());
}

void TStatusPanels::SetPanelVisible(int Index, bool Visible)
{
    // Only the first four panels can be toggled, and any other index is ignored.
    if (Index >= 0 && Index < 4)
        Panels[static_cast<std::size_t>(Index)]->setVisible(Visible);
}
