/*
 * Constructs the main window: the charger link and its reception, the chart with its page tabs and
 * scroll bar, the status panels, the tray and the docks, and then the helpers that feed, decorate,
 * notify and keep the machine awake. The order is needed. Widgets, actions and menus come first,
 * then the charger's handlers are bound, and FormCreate builds pages, axes, series and the data
 * box on the widgets already made. The charger's open and close events drive the title, the file
 * commands and the reception session. The destructor first cuts the open, close, data, timeout and
 * failure handlers. FormDestroy then tears the rest down, saving the recent ports last.
 */
#include "Main.h"

#include "AccessibleFeed.h"
#include "AppModule.h"
#include "ChargeNotices.h"
#include "DesktopNotifier.h"
#include "KeepAwake.h"
#include "LivePageFeed.h"
#include "MainAlerts.h"
#include "NoticeBar.h"
#include "RecordingFeed.h"
#include "StoreWorker.h"
#include "TrayIcon.h"
#include "charger/ComPort.h"
#include "display/ChannelStatePanel.h"
#include "display/ChartDecorations.h"
#include "display/ChartPages.h"
#include "display/DataBox.h"
#include "display/KRVChart.h"
#include "display/PacedScrollBar.h"
#include "display/SampleFeeder.h"
#include "display/StatusPanels.h"
#include "recordings/Recorder.h"
#include "recordings/RecordingStore.h"
#include "resources/Pictures.h"
#include "resources/Texts.h"
#include "settings/ChartSettings.h"
#include "settings/Constant.h"
#include "settings/TextFormat.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollBar>
#include <QSessionManager>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QVBoxLayout>

TfrmMain::TfrmMain(std::unique_ptr<TComPort> Port, QWidget *Parent)
    : QMainWindow(Parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint)
{
    Charger = std::make_unique<TKRVCharger>(nullptr, std::move(Port));
    Reception = new TReception(*Charger, this);
    // Points into Reception, so it is valid only while Reception lives.
    FExportLines = &Reception->ExportLines;
    setFont(DialogFont());
    CreateDesign();
    CreateActions();
    CreateMenusAndToolbars();
    CreateViewMenus();
    BindSaveCommands();
    BindCharger();
    // Runs last, since it needs the widgets, actions and bound charger made above.
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // The link raises nothing into a window that is going away.
    Charger->OnOpen = nullptr;
    // OnClose is cut before FormDestroy, so a close during teardown does not reach the
    // half-destroyed window.
    Charger->OnClose = nullptr;
    Charger->OnReceiveData = nullptr;
    Charger->OnTimeOut = nullptr;
    Charger->OnFailure = nullptr;
    FormDestroy();
}

void TfrmMain::CreateDesign()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Notices = new TNoticeBar(central);
    layout->addWidget(Notices);
    Chart = new TKRVChart(central);
    layout->addWidget(Chart, 1);

    // Below the chart: the page tabs, a splitter, the scroll bar taking the rest.
    ChartBottomBar = new QSplitter(Qt::Horizontal, central);
    tsTabPage = new QTabBar(ChartBottomBar);
    tsTabPage->setShape(QTabBar::RoundedSouth);
    tsTabPage->setExpanding(false);
    tsTabPage->setDrawBase(false);
    tsTabPage->setMinimumWidth(328);
    tsTabPage->setStyleSheet(QStringLiteral("QTabBar::tab { background: palette(button); padding: 2px 10px; }"
                                            // White whatever the palette, so its text is dark.
                                            "QTabBar::tab:selected { background: white; color: black; }"));
    scrlbrChart = new TPacedScrollBar(Qt::Horizontal, ChartBottomBar);
    scrlbrChart->setFocusPolicy(Qt::NoFocus);
    ChartBottomBar->addWidget(tsTabPage);
    ChartBottomBar->addWidget(scrlbrChart);
    // The tabs keep their width, the scroll bar takes the rest, and neither side can be collapsed
    // by dragging.
    ChartBottomBar->setStretchFactor(0, 0);
    ChartBottomBar->setStretchFactor(1, 1);
    ChartBottomBar->setChildrenCollapsible(false);
    layout->addWidget(ChartBottomBar);
    setCentralWidget(central);

    // The status panels are made before the docks and menus that toggle them.
    StatusBarPanels = std::make_unique<TStatusPanels>(statusBar(), *Charger);
    CreateToolWindows();

    TBXpmTrayIcon = new QMenu(this);
    Tray = new TTrayIcon(TBXpmTrayIcon, this);
    // The session manager asks before it ends the session; it then closes the windows.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { CommitSessionData(); });
    // Activating the tray icon restores the window.
    connect(Tray, &TTrayIcon::Activated, this, [this] { actShowMainWindowExecute(); });
}

void TfrmMain::BindCharger()
{
    // No port is chosen and receiving is off until the user opens one.
    Charger->ComNumber = 0;
    Charger->SetEnabled(false);
    Charger->OnOpen = [this](TKRVCharger *Sender) { ChargerOpen(Sender); };
    Charger->OnClose = [this](TKRVCharger *Sender) { ChargerClose(Sender); };
    Charger->OnTimeOut = [this](TKRVCharger *Sender) { ChargerTimeOut(Sender); };
    Charger->OnReceiveData = [this](TKRVChannel *Sender, std::int32_t Flag) { ChargerReceiveData(Sender, Flag); };
    Charger->OnFailure = [this](TKRVCharger *Sender) { ChargerFailure(Sender); };
    Charger->OnChannelStateChange = [this](TKRVChannel *Sender) { ChargerChannelStateChange(Sender); };
    Charger->OnDataAvail = [this](TKRVCharger *) { StatusBarPanels->ChargerDataAvail(); };
    Charger->OnPicket = [this](TKRVCharger *) { StatusBarPanels->ChargerPicket(); };
    Charger->OnBeforeCheck = [this](TKRVCharger *) { StatusBarPanels->ChargerBeforeCheck(); };
    Charger->OnAfterCheck = [this](TKRVCharger *) { StatusBarPanels->ChargerAfterCheck(); };
}

void TfrmMain::FormCreate()
{
    UseSystemHandCursor();
    try {
        FLogo = LoadResourceGif(dpLogo);
    } catch (const TResourceError &) {
        FLogo.reset();
    }
    ApplyUiTexts();

    TValueTokenList &kinds = Reception->AxisValueTokens;
    // The three value kinds, in this order, give the chart's axes and the page tabs after the
    // first.
    kinds = {vtUnLoadVoltage, vtCurrent, vtCapacity};
    Pages = new TChartPages(*Chart, *Charger, Reception->Rows, kinds, tsTabPage, scrlbrChart, this);
    Pages->actShowAllLine = actShowAllLine;
    Pages->actShowLegend = actShowLegend;
    Pages->actAllowScrollChart = actAllowScrollChart;
    Pages->actAutoScroll = actAutoScroll;
    Pages->RunShow = [this] { FormShow(); };
    Pages->RepaintDataBox = [this] { vstChannelInfo->viewport()->update(); };
    Pages->BuildPageCommands(mnuChart, tbxtlbrView);

    // No axis is current while the axes are built; axis 0 becomes current only if any were made.
    Pages->SetCurrentAxis(-1);
    BuildAxes(*Chart, kinds);
    if (!Chart->CustomAxes.empty())
        Pages->SetCurrentAxis(0);

    if (tsTabPage->count() > 0) {
        // The page switch runs also when tab 0 is already the current one.
        if (tsTabPage->currentIndex() == 0)
            Pages->tsTabPageChange(0);
        else
            tsTabPage->setCurrentIndex(0);
    }
    // The series are built after the current tab is settled, for that tab.
    BuildSeries(*Chart, kinds, Charger->Channels().Count(), tsTabPage->currentIndex(), this);
    BuildDataBox();

    Feeder = std::make_unique<TSampleFeeder>(*Chart, *Reception, this);
    Feeder->UpdateChartScroll = [this](std::int64_t Delta) { Pages->UpdateChartScroll(Delta); };
    Feeder->UpdatePortStatePanel = [this](TLinkState State, bool Open) { UpdatePortStatePanel(State, Open); };
    Feeder->UpdateTotalFrameCount = [this] { UpdateTotalFrameCount(); };
    Feeder->UpdateLostFrameCount = [this] { UpdateLostFrameCount(); };
    Feeder->RowChanged = [this](int ChannelIndex) { vstChannelInfo->Model()->RowChanged(ChannelIndex); };

    Decorations = std::make_unique<TChartDecorations>(*Chart, Reception->Rows, *Pages, actShowLegend, FLogo.get());
    // The reopen menu must already exist, as items are inserted into it.
    LoadRecentPorts();
    LoadPageWidth();
    Pages->UpdateChartScroll(0);
    SetTrayActive(LoadMinToTray());
    FUnattended = LoadUnattendedOptions();
    // The keep-awake helper reports its sleep lock on the status bar.
    KeepAwake = std::make_unique<TKeepAwake>(*Charger, MakeSleepInhibitor(),
                                             [this](TSleepLock Lock) { StatusBarPanels->SetSleepLock(Lock); });
    KeepAwake->SetEnabled(FUnattended.KeepAwake);
    Notifier = new TDesktopNotifier(*this, *Notices, *Tray);
    // A click on a charge notice shown in the tray brings the window, as the icon does.
    connect(Tray, &TTrayIcon::MessageClicked, this, [this] { actShowMainWindowExecute(); });
    Alerts = std::make_unique<TWindowAlerts>(*this, *Notifier);
    Alerts->SetOptions(LoadAlertOptions());
    ChargeNotices = std::make_unique<TChargeNotices>(
        *Alerts,
        [this](int Index) {
            TChannelRow row;
            row.ChannelIndex = Index;
            const TChannelRow *found = FindChannelRow(Reception->Rows, Index);
            // A channel without a row still gets a label, from a row holding only its index.
            return ChannelLabel(found ? *found : row);
        },
        [this] { return Alerts->WantsChargeNotices(); });
    // This needs ChargeNotices, made just above.
    BindReception();
    LivePage = std::make_unique<TLivePageFeed>(*this);
    Accessible = std::make_unique<TAccessibleFeed>(*this);
}

void TfrmMain::FormDestroy()
{
    // The window goes at once; what follows may wait for the disk.
    hide();
    // The feeds are released before the tray, the store and the chart they read from.
    Accessible.reset();
    LivePage.reset();
    Tray->Hide();
    QGuiApplication::sync();
    // A question to the store under way is let finish; then the recording still going is ended
    // and committed before the window lets go of it.
    StoreWorker.reset();
    // The feed goes before the recorder it writes into.
    RecordingFeed.reset();
    Recorder.reset();
    Decorations.reset();
    // Rows and the data box model are cleared before the series they refer to are freed.
    Reception->Rows.clear();
    vstChannelInfo->Model()->Reset();
    FreeSeries(*Chart);
    FreeAxes(*Chart);
    FLogo.reset();
    if (Pages)
        Pages->SetCurrentAxis(-1);
    {
        // The blocker keeps the page switch from running against axes already freed.
        const QSignalBlocker blocker(tsTabPage);
        while (tsTabPage->count() > 0)
            tsTabPage->removeTab(tsTabPage->count() - 1);
    }
    Reception->AxisValueTokens.clear();
    Feeder.reset();
    Reception->ExportLines.Clear();
    // The recent ports are stored once more, after everything else is gone.
    SaveRecentPorts();
}

void TfrmMain::LoadPageWidth() { Pages->PageSamples = ReadPageSamples(); }

void TfrmMain::ChargerOpen(TKRVCharger *Sender)
{
    // The title names the open port, for both the window and the application.
    const QString title = FormatText(LoadStr(TTextId::AppTitleWithPort), {static_cast<long long>(Sender->ComNumber)});
    setWindowTitle(title);
    SetApplicationTitle(title);
    actFileClose->setEnabled(true);
    actFileEnabled->setEnabled(true);
    // An open link always starts with receiving on.
    actFileEnabled->setChecked(true);
    actFileDisabled->setEnabled(true);
    UpdatePortStatePanel(Sender->LinkState(), true);
    UpdateTotalFrameCount();
    UpdateLostFrameCount();
    // Reconnection is told first, then the reception session starts.
    ReconnectionOpened(Sender);
    Reception->ChargerOpen();
}

void TfrmMain::ChargerClose(TKRVCharger *Sender)
{
    actFileClose->setEnabled(false);
    actFileEnabled->setEnabled(false);
    actFileDisabled->setEnabled(false);
    UpdatePortStatePanel(Sender->LinkState(), false);
    KeepAwake->Refresh();
    // Each channel's state change is replayed, so the state panel and keep-awake see the closed
    // states. This happens only for this window's own charger and only while a handler is set.
    if (Sender == Charger.get() && Charger->OnChannelStateChange)
        for (int i = 0; i < Charger->Channels().Count(); ++i)
            Charger->OnChannelStateChange(&Charger->Channels().Items(i));
    setWindowTitle(LoadStr(TTextId::AppTitle));
    SetApplicationTitle(LoadStr(TTextId::AppTitle));
    ReconnectionClosed();
    // While the window waits for the adapter the session and its recording go on.
    Reception->ChargerClose(Reconnecting());
}

void TfrmMain::ChargerReceiveData(TKRVChannel *Sender, std::int32_t Flag)
{
    // A null channel is ignored.
    if (Sender)
        Reception->ChargerReceiveData(*Sender, Flag);
}

void TfrmMain::BindReception()
{
    // A recording may begin before the first frame brought the store.
    connect(Reception, &TReception::RecordingBegins, this, [this] { OpenRecordings(); });
    // A new session rebuilds the series for the current tab and resets the scroll to the start.
    connect(Reception, &TReception::SessionReset, this, [this] {
        BuildSeries(*Chart, Reception->AxisValueTokens, Charger->Channels().Count(), tsTabPage->currentIndex(), this);
        vstChannelInfo->BuildDataBox();
        Pages->UpdateChartScroll(0);
    });
    connect(Reception, &TReception::Continued, this, [this](std::uint32_t Step) {
        // The step the reopening skipped carries no value, so the lines break over the missing time.
        AddChartGap(static_cast<double>(Step) - 0.5);
        Chart->QueueRepaint();
    });
    ChargeNotices->Follow(*Reception, this);
    BindNotes();
}

void TfrmMain::actClearDataExecute()
{
    // The data is cleared only on OK.
    if (AskOkCancel(this, LoadStr(TTextId::ClearDataQuestion), LoadStr(TTextId::AppTitle)) == IdOk)
        Reception->Clear();
}

void TfrmMain::UpdatePortStatePanel(TLinkState State, bool Open) { StatusBarPanels->UpdatePortStatePanel(State, Open); }

void TfrmMain::UpdateTotalFrameCount() { StatusBarPanels->UpdateTotalFrameCount(); }

void TfrmMain::UpdateLostFrameCount() { StatusBarPanels->UpdateLostFrameCount(); }
